// The user's starred templates and default template: a change shows at once,
// is written, and is undone when the write fails.
import { useCallback, useRef, useState } from "react";
import { nextDefault, toggleStarred } from "./templateHelpers";
import { saveDefaultTemplate, saveStarredTemplates } from "./templatesApi";
import type { TemplatePrefs } from "./types";

const NO_PREFS: TemplatePrefs = { defaultTemplateId: null, starredIds: [] };

export function useTemplatePrefs(userId: string | null) {
  const [prefs, setPrefsState] = useState<TemplatePrefs>(NO_PREFS);
  const current = useRef(prefs);
  const setPrefs = useCallback((next: TemplatePrefs | ((p: TemplatePrefs) => TemplatePrefs)) => {
    current.current = typeof next === "function" ? next(current.current) : next;
    setPrefsState(current.current);
  }, []);

  const toggleStar = useCallback(
    async (templateId: string) => {
      if (!userId) return;
      const previous = current.current.starredIds;
      const starredIds = toggleStarred(previous, templateId);
      setPrefs((p) => ({ ...p, starredIds }));
      const { error } = await saveStarredTemplates(userId, starredIds);
      if (error) {
        console.error("Failed to update starred templates:", error);
        setPrefs((p) => ({ ...p, starredIds: previous }));
      }
    },
    [userId, setPrefs],
  );

  const setDefault = useCallback(
    async (templateId: string) => {
      if (!userId) return;
      const previous = current.current.defaultTemplateId;
      const defaultTemplateId = nextDefault(previous, templateId);
      setPrefs((p) => ({ ...p, defaultTemplateId }));
      const { error } = await saveDefaultTemplate(userId, defaultTemplateId);
      if (error) {
        console.error("Failed to set default template:", error);
        setPrefs((p) => ({ ...p, defaultTemplateId: previous }));
      }
    },
    [userId, setPrefs],
  );

  return { prefs, setPrefs, toggleStar, setDefault };
}
