// A text field that selects all its text whenever it gains focus. The focus handler alone is not
// enough for a click: the engine puts the caret where the click landed after the field took the
// focus (WebKit does so when the button is released), which would undo the selection.

import { useRef, type FocusEvent, type MouseEvent } from "react";

type Field = HTMLInputElement | HTMLTextAreaElement;

export function useSelectAllOnFocus() {
  // Whether the press under way is the one that gives the field its focus.
  const focusingPress = useRef(false);
  return {
    onFocus: (e: FocusEvent<Field>) => e.currentTarget.select(),
    onMouseDown: (e: MouseEvent<Field>) => {
      focusingPress.current = document.activeElement !== e.currentTarget;
    },
    onMouseUp: (e: MouseEvent<Field>) => {
      if (!focusingPress.current) return;
      focusingPress.current = false;
      e.preventDefault();
      e.currentTarget.select();
    },
  };
}
