// Whether the form that asked the host something is still on screen when the answer comes. A
// closed dialog's form is gone for good: a dialog opened since, for another account or the same
// one, is another form, which a late answer must leave alone.

import { useCallback, useEffect, useRef } from "react";

export function useStillOpen(): () => boolean {
  const open = useRef(false);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);
  return useCallback(() => open.current, []);
}
