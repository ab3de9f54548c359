// Theme modes and their browser-storage key, shared by the theme provider
// and the small windows.
export type ThemeMode = "light" | "dark" | "system";
export type ColorScheme = "light" | "dark";

const THEME_STORAGE_KEY = "nemba_theme_mode";
export const DARK_QUERY = "(prefers-color-scheme: dark)";

export const isThemeMode = (value: unknown): value is ThemeMode =>
  value === "light" || value === "dark" || value === "system";

export function readStoredThemeMode(): ThemeMode {
  try {
    const value = window.localStorage.getItem(THEME_STORAGE_KEY);
    return isThemeMode(value) ? value : "system";
  } catch {
    return "system";
  }
}

export function writeStoredThemeMode(mode: ThemeMode): void {
  try {
    window.localStorage.setItem(THEME_STORAGE_KEY, mode);
  } catch {
    // Storage may be unavailable; the mode still applies for this page.
  }
}

export function systemScheme(): ColorScheme {
  return window.matchMedia?.(DARK_QUERY).matches ? "dark" : "light";
}

export function applyScheme(scheme: ColorScheme): void {
  document.documentElement.classList.toggle("dark", scheme === "dark");
}

/** The small windows' theme: the stored mode, following the system while it is "system". They never write it. */
export function applySmallWindowTheme(): void {
  const mode = readStoredThemeMode();
  if (mode !== "system") {
    applyScheme(mode);
    return;
  }
  applyScheme(systemScheme());
  window.matchMedia?.(DARK_QUERY).addEventListener("change", (e) => applyScheme(e.matches ? "dark" : "light"));
}
