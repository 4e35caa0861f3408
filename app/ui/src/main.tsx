import { createRoot } from "react-dom/client";
import { App } from "./app/App";
import { CrashBoundary } from "./app/CrashBoundary";
import { installErrorReporters } from "./app/errorReporting";
import "./index.css";

installErrorReporters();

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <CrashBoundary>
      <App />
    </CrashBoundary>,
  );
}
