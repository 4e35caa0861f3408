// Renders a view for a test; the root view mounts nothing around the views that they need.

export { render as renderUi } from "@testing-library/react";
