// Page entry: decides once which kind of window this is. The small windows
// get neither session, theme nor toast providers nor a backend client; the
// main application (and with it the backend client) loads only in "main".
// Each kind's code is fetched only in its own window; the main window fetches
// the application and its first screen at once, so that the screen is drawn
// after two rounds of fetching (this entry, then both together).
import { type ReactNode, StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles.css";
import { applySmallWindowTheme } from "../common/ui/themeMode";
import { fetchRealtimeCode } from "../shell/deferredRealtime";
import { windowIsSeeThrough } from "../shell/native";
import { storedSession } from "../shell/storedSession";
import { currentWindowKind } from "../shell/windowKind";
import { firstScreens } from "./routes";

function render(node: ReactNode) {
  createRoot(document.getElementById("root")!).render(<StrictMode>{node}</StrictMode>);
}

// A small window that cannot be see-through (no compositing manager) is drawn
// opaque, filled by its content, instead of with black around it.
function markOpaqueWindow() {
  if (!windowIsSeeThrough()) document.documentElement.classList.add("opaque-window");
}

const kind = currentWindowKind();
if (kind === "meeting-toast") {
  applySmallWindowTheme();
  markOpaqueWindow();
  for (const el of [document.documentElement, document.body]) el.style.background = "transparent";
  void import("../meetings/toasts/MeetingToastWindow").then(({ MeetingToastWindow }) => render(<MeetingToastWindow />));
} else if (kind === "recording-indicator") {
  applySmallWindowTheme();
  markOpaqueWindow();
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
  void import("../recording/RecordingIndicatorWindow").then(({ RecordingIndicatorWindow }) =>
    render(<RecordingIndicatorWindow />),
  );
} else {
  // A guess from the kept session; when it is wrong the right screen simply
  // comes a round later. The application is drawn once the first screen's
  // code is there too, so that its first frame is that screen.
  const signedIn = storedSession() !== null;
  const first = firstScreens(window.location.pathname, signedIn).map((screen) => screen.load());
  void Promise.all([import("./MainApp"), Promise.allSettled(first)]).then(([{ MainApp }]) => render(<MainApp />));
  // The signed-in screens join their realtime channels as they open.
  if (signedIn) void fetchRealtimeCode().catch(() => undefined);
}
