// The one cache of server state for the signed-in part of the main window.
// A change of signed-in user (another account, or nobody) forgets the cache,
// so nothing read for one user is shown to the next; a write of the settings
// row has the reads of what it changed read again.
import { QueryClientProvider } from "@tanstack/react-query";
import { type ReactNode, useLayoutEffect, useRef, useState } from "react";
import { forgetUser, newQueryClient } from "../common/server/serverState";
import { useAuth } from "../common/session/AuthProvider";
import { followSettingsWrites } from "../common/settings/settingsKeys";

export function ServerStateProvider({ children }: { children: ReactNode }) {
  const [client] = useState(newQueryClient);
  const userId = useAuth().user?.id ?? null;
  const cachedFor = useRef(userId);
  useLayoutEffect(() => {
    if (cachedFor.current === userId) return;
    cachedFor.current = userId;
    forgetUser(client);
  }, [client, userId]);
  useLayoutEffect(() => followSettingsWrites(client), [client]);
  useLayoutEffect(() => () => client.clear(), [client]);
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}
