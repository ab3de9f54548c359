// Only in builds made for the browser end-to-end tests (VITE_NEMBA_E2E=1):
// hands the tests the services that no screen of this build calls yet.
import { useEffect } from "react";
import { getUserSettings, saveUserSettings } from "../common/settings/userSettings";

declare global {
  interface Window {
    __NEMBA_E2E__?: Record<string, unknown>;
  }
}

export function E2eHooks() {
  useEffect(() => {
    window.__NEMBA_E2E__ = { getUserSettings, saveUserSettings };
  }, []);
  return null;
}
