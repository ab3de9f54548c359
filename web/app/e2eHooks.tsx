// Only in builds made for the browser end-to-end tests (VITE_NEMBA_E2E=1):
// hands the tests the services that no screen of this build calls yet.
import { useEffect } from "react";
import { useTheme } from "../common/ThemeProvider";
import { getUserSettings, saveUserSettings } from "../common/userSettings";

declare global {
  interface Window {
    __NEMBA_E2E__?: Record<string, unknown>;
  }
}

export function E2eHooks() {
  const { setThemeMode } = useTheme();
  useEffect(() => {
    window.__NEMBA_E2E__ = { setThemeMode, getUserSettings, saveUserSettings };
  }, [setThemeMode]);
  return null;
}
