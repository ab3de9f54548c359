// Page entry: decides once which kind of window this is. The small windows
// get neither session, theme nor toast providers nor a backend client; the
// main application (and with it the backend client) loads only in "main".
import { StrictMode, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import "./styles.css";
import { RecordingIndicatorWindow } from "../recording/RecordingIndicatorWindow";
import { MeetingToastWindow } from "../meetings/toasts/MeetingToastWindow";
import { applySmallWindowTheme } from "../common/themeMode";
import { currentWindowKind } from "../shell/windowKind";

function render(node: ReactNode) {
  createRoot(document.getElementById("root")!).render(<StrictMode>{node}</StrictMode>);
}

function transparent(...elements: HTMLElement[]) {
  for (const el of elements) el.style.background = "transparent";
}

const kind = currentWindowKind();
if (kind === "meeting-toast") {
  applySmallWindowTheme();
  transparent(document.documentElement, document.body);
  render(<MeetingToastWindow />);
} else if (kind === "recording-indicator") {
  applySmallWindowTheme();
  for (const el of [document.documentElement, document.body]) {
    Object.assign(el.style, {
      background: "transparent",
      margin: "0",
      padding: "0",
      width: "100%",
      height: "100%",
      overflow: "hidden",
      overscrollBehavior: "none",
    });
  }
  render(<RecordingIndicatorWindow />);
} else {
  void import("./MainApp").then(({ MainApp }) => render(<MainApp />));
}
