// The Settings screen's state: the row as shown (the cache's read of the
// whole row, changed there at once by each control), its writer, and the
// storage mode that waits for its confirmation.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { settingsKeys } from "../common/settings/settingsKeys";
import type { AudioStorageMode } from "../common/settings/userSettingsRecord";
import {
  columnsOfChange,
  DEFAULT_SCREEN_SETTINGS,
  loadScreenSettings,
  type ScreenRow,
  type ScreenSettings,
  settingsWriter,
} from "./settingsRow";
import { needsTranscription, storageConfirmation } from "./storageModes";

export function useSettingsScreen(userId: string | null) {
  const client = useQueryClient();
  const key = useMemo(() => settingsKeys.columns(userId ?? "", "*"), [userId]);
  const read = useQuery({
    queryKey: key,
    queryFn: () => loadScreenSettings(userId ?? ""),
    enabled: !!userId,
  });
  const [pendingMode, setPendingMode] = useState<AudioStorageMode | null>(null);
  const loaded = read.data !== undefined;
  // One writer per user, made once the row was first read, so that its writes
  // go out one after another; it knows the row exists from its own writes on.
  const writer = useMemo(
    () => (userId && loaded ? settingsWriter(userId, client.getQueryData<ScreenRow>(key)?.rowExists ?? false) : null),
    [client, key, userId, loaded],
  );
  const settings = read.data?.settings;

  return useMemo(() => {
    const shown = (): ScreenRow | undefined => client.getQueryData<ScreenRow>(key);
    const show = (fields: Partial<ScreenSettings>) =>
      client.setQueryData<ScreenRow>(key, (row) => row && { ...row, settings: { ...row.settings, ...fields } });

    /** Shows the fields at once and writes their columns. */
    const change = (fields: Partial<ScreenSettings>): Promise<void> => {
      if (!writer) return Promise.resolve();
      // A read on its way would bring back the value being replaced.
      void client.cancelQueries({ queryKey: key });
      show(fields);
      const now = shown()?.settings ?? DEFAULT_SCREEN_SETTINGS;
      return writer.save(columnsOfChange(fields), { autoTranscribe: now.autoTranscribe, displayName: now.displayName });
    };

    /** Returns the message to show, or null when the username was saved. */
    const saveUsername = async (username: string): Promise<string | null> => {
      if (!writer) return null;
      const failure = await writer.saveUsername(username);
      if (!failure) show({ username });
      return failure;
    };

    const current = () => shown()?.settings;

    const chooseStorageMode = (mode: AudioStorageMode) => {
      if (mode === current()?.audioStorageMode) return;
      if (needsTranscription(mode)) setPendingMode(mode);
      else void change({ audioStorageMode: mode });
    };

    const confirmStorageMode = () => {
      const mode = pendingMode;
      setPendingMode(null);
      if (!mode) return;
      if (current()?.autoTranscribe) void change({ audioStorageMode: mode });
      else void change({ audioStorageMode: mode, autoTranscribe: true });
    };

    return {
      settings: settings ?? DEFAULT_SCREEN_SETTINGS,
      /** False until the row has been read. */
      ready: writer !== null,
      change,
      saveUsername,
      chooseStorageMode,
      confirmStorageMode,
      cancelStorageMode: () => setPendingMode(null),
      confirmation:
        pendingMode && storageConfirmation(pendingMode, (settings ?? DEFAULT_SCREEN_SETTINGS).autoTranscribe),
    };
  }, [client, key, settings, writer, pendingMode]);
}
