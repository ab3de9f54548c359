// The Settings screen's state: the row as shown, its writer, and the storage
// mode that waits for its confirmation.
import { useEffect, useMemo, useState } from "react";
import type { AudioStorageMode } from "../common/settings/userSettingsRecord";
import { useLatest } from "../common/ui/useLatest";
import {
  columnsOfChange,
  DEFAULT_SCREEN_SETTINGS,
  loadScreenSettings,
  type ScreenSettings,
  type SettingsWriter,
  settingsWriter,
} from "./settingsRow";
import { needsTranscription, storageConfirmation } from "./storageModes";

export function useSettingsScreen(userId: string | null) {
  const [settings, setSettings] = useState<ScreenSettings>(DEFAULT_SCREEN_SETTINGS);
  const [writer, setWriter] = useState<SettingsWriter | null>(null);
  const [pendingMode, setPendingMode] = useState<AudioStorageMode | null>(null);
  const latest = useLatest(settings);

  useEffect(() => {
    if (!userId) return;
    let live = true;
    void loadScreenSettings(userId).then(({ settings: loaded, rowExists }) => {
      if (!live) return;
      setSettings(loaded);
      setWriter(settingsWriter(userId, rowExists));
    });
    return () => {
      live = false;
    };
  }, [userId]);

  return useMemo(() => {
    /** Shows the fields at once and writes their columns. */
    const change = (fields: Partial<ScreenSettings>): Promise<void> => {
      setSettings((current) => ({ ...current, ...fields }));
      return (
        writer?.save(columnsOfChange(fields), {
          autoTranscribe: latest.current.autoTranscribe,
          displayName: latest.current.displayName,
        }) ?? Promise.resolve()
      );
    };

    /** Returns the message to show, or null when the username was saved. */
    const saveUsername = async (username: string): Promise<string | null> => {
      if (!writer) return null;
      const failure = await writer.saveUsername(username);
      if (!failure) setSettings((current) => ({ ...current, username }));
      return failure;
    };

    const chooseStorageMode = (mode: AudioStorageMode) => {
      if (mode === latest.current.audioStorageMode) return;
      if (needsTranscription(mode)) setPendingMode(mode);
      else void change({ audioStorageMode: mode });
    };

    const confirmStorageMode = () => {
      const mode = pendingMode;
      setPendingMode(null);
      if (!mode) return;
      if (latest.current.autoTranscribe) void change({ audioStorageMode: mode });
      else void change({ audioStorageMode: mode, autoTranscribe: true });
    };

    return {
      settings,
      /** False until the row has been read. */
      ready: writer !== null,
      change,
      saveUsername,
      chooseStorageMode,
      confirmStorageMode,
      cancelStorageMode: () => setPendingMode(null),
      confirmation: pendingMode && storageConfirmation(pendingMode, settings.autoTranscribe),
    };
  }, [settings, writer, pendingMode, latest]);
}
