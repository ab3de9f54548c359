// Which kind of window this page runs in, from the query parameter "nemba-window".
export type WindowKind = "main" | "meeting-toast" | "recording-indicator";

function windowKindFrom(search: string): WindowKind {
  const value = new URLSearchParams(search).get("nemba-window");
  return value === "meeting-toast" || value === "recording-indicator" ? value : "main";
}

export const currentWindowKind = (): WindowKind =>
  typeof window === "undefined" ? "main" : windowKindFrom(window.location.search);
