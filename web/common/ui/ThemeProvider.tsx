// The theme: light, dark or following the system; remembered in browser
// storage and in the user's settings row.
import { createContext, type ReactNode, useCallback, useContext, useEffect, useMemo, useRef, useState } from "react";
import { storedSession } from "../../shell/storedSession";
import { useAuth } from "../session/AuthProvider";
import {
  applyScheme,
  type ColorScheme,
  DARK_QUERY,
  isThemeMode,
  storedThemeModeFor,
  systemScheme,
  type ThemeMode,
  writeStoredThemeMode,
} from "./themeMode";

export interface ThemeValue {
  themeMode: ThemeMode;
  colorScheme: ColorScheme;
  setThemeMode: (mode: ThemeMode) => Promise<void>;
}

const ThemeContext = createContext<ThemeValue | null>(null);

export function ThemeProvider({ children }: { children: ReactNode }) {
  const { user, loading } = useAuth();
  const userId = user?.id ?? null;
  // Whose mode the window shows: at first the kept session's user, until the session provider has answered.
  const [shownFor, setShownFor] = useState<string | null>(() => storedSession()?.user.id ?? null);
  const [themeMode, setMode] = useState<ThemeMode>(() => storedThemeModeFor(shownFor));
  // One user's choice is not the next one's, nor the sign-in screen's.
  if (!loading && shownFor !== userId) {
    setShownFor(userId);
    setMode(storedThemeModeFor(userId));
  }
  const [system, setSystem] = useState<ColorScheme>(systemScheme);
  // Counts the user's own choices, so that a row read begun before one cannot undo it.
  const choices = useRef(0);

  useEffect(() => {
    const query = window.matchMedia?.(DARK_QUERY);
    if (!query) return;
    const onChange = (e: MediaQueryListEvent) => setSystem(e.matches ? "dark" : "light");
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
  }, []);

  // The small windows apply the stored mode: from sign-in on it is this user's.
  useEffect(() => {
    if (!loading && userId) writeStoredThemeMode(storedThemeModeFor(userId), userId);
  }, [userId, loading]);

  useEffect(() => {
    if (!userId) return;
    let current = true;
    const choicesBefore = choices.current;
    void (async () => {
      try {
        const { readSettingsColumns } = await import("../settings/userSettingsStore");
        const { data, error } = await readSettingsColumns(userId, "theme_mode");
        const stored = data?.theme_mode;
        if (!current || choices.current !== choicesBefore || error || !isThemeMode(stored)) return;
        setMode(stored);
        writeStoredThemeMode(stored, userId);
      } catch {
        // A failed read changes nothing.
      }
    })();
    return () => {
      current = false;
    };
  }, [userId]);

  const colorScheme: ColorScheme = themeMode === "system" ? system : themeMode;
  useEffect(() => applyScheme(colorScheme), [colorScheme]);

  const setThemeMode = useCallback(
    async (mode: ThemeMode) => {
      choices.current += 1;
      setMode(mode);
      writeStoredThemeMode(mode, userId);
      if (!userId) return;
      try {
        const { writeSettingsColumns } = await import("../settings/userSettingsStore");
        await writeSettingsColumns(userId, { theme_mode: mode });
      } catch {
        // Not reported: the local choice stands.
      }
    },
    [userId],
  );

  const value = useMemo(() => ({ themeMode, colorScheme, setThemeMode }), [themeMode, colorScheme, setThemeMode]);
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error("useTheme must be used within ThemeProvider");
  return value;
}
