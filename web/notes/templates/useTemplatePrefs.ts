// The user's starred templates and default template, as the cache keeps
// them: a change shows at once, is written, and is undone when the write
// fails.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { dataOf } from "../../common/server/serverState";
import { nextDefault, toggleStarred } from "./templateHelpers";
import { loadTemplatePrefs, saveDefaultTemplate, saveStarredTemplates, templateKeys } from "./templatesApi";
import type { TemplatePrefs } from "./types";

const NO_PREFS: TemplatePrefs = { defaultTemplateId: null, starredIds: [] };

/** One change of the preferences: the field it sets from the shown ones, and its write. */
interface PrefsChange {
  field: keyof TemplatePrefs;
  next: (shown: TemplatePrefs) => TemplatePrefs;
  send: (prefs: TemplatePrefs) => ReturnType<typeof saveStarredTemplates>;
  failure: string;
}

export function useTemplatePrefs(userId: string | null) {
  const client = useQueryClient();
  const key = templateKeys.prefs(userId ?? "");
  const read = useQuery({
    queryKey: key,
    queryFn: () => dataOf(loadTemplatePrefs(userId ?? "")),
    enabled: !!userId,
  });
  const prefs = read.data ?? NO_PREFS;

  const write = useMutation({
    mutationFn: async ({ field, next, send, failure }: PrefsChange) => {
      const prefsKey = templateKeys.prefs(userId ?? "");
      // A read on its way would bring back the preferences from before.
      await client.cancelQueries({ queryKey: prefsKey });
      const shown = client.getQueryData<TemplatePrefs>(prefsKey) ?? NO_PREFS;
      const changed = next(shown);
      client.setQueryData<TemplatePrefs>(prefsKey, (p) => ({ ...(p ?? NO_PREFS), [field]: changed[field] }));
      const { error } = await send(changed);
      if (error) {
        console.error(failure, error);
        client.setQueryData<TemplatePrefs>(prefsKey, (p) => ({ ...(p ?? NO_PREFS), [field]: shown[field] }));
      }
    },
  });
  const { mutateAsync } = write;

  const toggleStar = useCallback(
    async (templateId: string) => {
      if (!userId) return;
      await mutateAsync({
        field: "starredIds",
        next: (shown) => ({ ...shown, starredIds: toggleStarred(shown.starredIds, templateId) }),
        send: (changed) => saveStarredTemplates(userId, changed.starredIds),
        failure: "Failed to update starred templates:",
      });
    },
    [userId, mutateAsync],
  );

  const setDefault = useCallback(
    async (templateId: string) => {
      if (!userId) return;
      await mutateAsync({
        field: "defaultTemplateId",
        next: (shown) => ({ ...shown, defaultTemplateId: nextDefault(shown.defaultTemplateId, templateId) }),
        send: (changed) => saveDefaultTemplate(userId, changed.defaultTemplateId),
        failure: "Failed to set default template:",
      });
    },
    [userId, mutateAsync],
  );

  return { prefs, loading: !!userId && read.isPending, failed: read.isError, toggleStar, setDefault };
}
