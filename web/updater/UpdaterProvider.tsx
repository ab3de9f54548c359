// The update state for the signed-in part of the application: created at
// sign-in, it reads the running version and whether the build can update at
// all, and looks for an update once, quietly, a few seconds later.
import { createContext, type ReactNode, useContext, useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { shellUpdaterDeps } from "./shellUpdater";
import { createUpdaterStore, type UpdaterDeps, type UpdaterValue } from "./updaterStore";

/** @internal */
export const SILENT_CHECK_DELAY_MS = 4000;

const UpdaterContext = createContext<UpdaterValue | null>(null);

export function UpdaterProvider({ children, deps = shellUpdaterDeps }: { children: ReactNode; deps?: UpdaterDeps }) {
  const [store] = useState(() => createUpdaterStore(deps));
  const snapshot = useSyncExternalStore(store.subscribe, store.getSnapshot);

  useEffect(() => {
    void store.loadVersion();
    void store.loadChannel();
    const timer = setTimeout(() => void store.check({ silent: true }), SILENT_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [store]);

  const value = useMemo<UpdaterValue>(
    () => ({ ...snapshot, check: store.check, install: store.install, relaunch: store.relaunch }),
    [snapshot, store],
  );
  return <UpdaterContext.Provider value={value}>{children}</UpdaterContext.Provider>;
}

export function useUpdater(): UpdaterValue {
  const value = useContext(UpdaterContext);
  if (!value) throw new Error("useUpdater must be used within an <UpdaterProvider>");
  return value;
}
