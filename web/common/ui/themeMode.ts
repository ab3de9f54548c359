// Theme modes and their browser-storage key, shared by the theme provider
// and the small windows.
export type ThemeMode = "light" | "dark" | "system";
export type ColorScheme = "light" | "dark";

const THEME_STORAGE_KEY = "nemba_theme_mode";
/** Whose choice the stored mode is; absent when it was chosen signed out (or before choices had owners). */
const THEME_USER_KEY = "nemba_theme_user";
export const DARK_QUERY = "(prefers-color-scheme: dark)";

export const isThemeMode = (value: unknown): value is ThemeMode =>
  value === "light" || value === "dark" || value === "system";

function readStoredThemeMode(): ThemeMode {
  try {
    const value = window.localStorage.getItem(THEME_STORAGE_KEY);
    return isThemeMode(value) ? value : "system";
  } catch {
    return "system";
  }
}

/** The mode to show for this user: their own stored choice, else "system" (signed out, too). */
export function storedThemeModeFor(userId: string | null): ThemeMode {
  if (userId === null) return "system";
  let owner: string | null = null;
  try {
    owner = window.localStorage.getItem(THEME_USER_KEY);
  } catch {
    // As if nobody had chosen.
  }
  return owner === null || owner === userId ? readStoredThemeMode() : "system";
}

/** Stores the mode in effect, which the small windows apply, as this user's choice (null: nobody's). */
export function writeStoredThemeMode(mode: ThemeMode, userId: string | null): void {
  try {
    window.localStorage.setItem(THEME_STORAGE_KEY, mode);
    if (userId === null) window.localStorage.removeItem(THEME_USER_KEY);
    else window.localStorage.setItem(THEME_USER_KEY, userId);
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
