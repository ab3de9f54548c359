// Reads and writes of "summary_templates" and "user_template_prefs", each
// returning `{ data, error }`, and the keys their reads are kept under.
import { type Result, settle, throwIfFailed } from "../../common/server/result";
import { getBackendClient } from "../../shell/backendClient";
import { sectionsToStore } from "./templateHelpers";
import type { SummaryTemplate, TemplatePrefs, TemplateSection } from "./types";

export interface TemplateForm {
  name: string;
  category: string;
  context: string;
  sections: TemplateSection[];
}

export const emptyTemplateForm = (): TemplateForm => ({
  name: "",
  category: "general",
  context: "",
  sections: [{ title: "", description: "" }],
});

export const templateKeys = {
  all: ["templates"] as const,
  list: (userId: string) => [...templateKeys.all, "list", userId] as const,
  prefs: (userId: string) => [...templateKeys.all, "prefs", userId] as const,
};

const templates = () => getBackendClient().from("summary_templates");
const prefsTable = () => getBackendClient().from("user_template_prefs");

// As many as the hosted backend answers in one read.
const TEMPLATE_LIMIT = 1000;

/** The user's own templates and the built-in ones, oldest first. */
export function loadTemplates(userId: string): Promise<Result<SummaryTemplate[]>> {
  return settle(async () => {
    const { data, error } = await templates()
      .select("*")
      .or(`user_id.eq.${userId},user_id.is.null`)
      .order("created_at", { ascending: true })
      .limit(TEMPLATE_LIMIT);
    throwIfFailed(error);
    return (data ?? []) as SummaryTemplate[];
  });
}

export function loadTemplatePrefs(userId: string): Promise<Result<TemplatePrefs>> {
  return settle(async () => {
    const { data, error } = await prefsTable()
      .select("default_template_id, starred_template_ids")
      .eq("user_id", userId)
      .maybeSingle();
    throwIfFailed(error);
    const row = data as { default_template_id: string | null; starred_template_ids: string[] | null } | null;
    return { defaultTemplateId: row?.default_template_id ?? null, starredIds: row?.starred_template_ids ?? [] };
  });
}

function savePrefs(userId: string, columns: Record<string, unknown>): Promise<Result<null>> {
  return settle(async () => {
    const { error } = await prefsTable().upsert(
      { user_id: userId, ...columns, updated_at: new Date().toISOString() },
      { onConflict: "user_id" },
    );
    throwIfFailed(error);
    return null;
  });
}

export const saveStarredTemplates = (userId: string, starredIds: string[]) =>
  savePrefs(userId, { starred_template_ids: starredIds });

export const saveDefaultTemplate = (userId: string, templateId: string | null) =>
  savePrefs(userId, { default_template_id: templateId });

const storedForm = (form: TemplateForm) => ({
  name: form.name.trim(),
  category: form.category,
  context: form.context.trim() || null,
  sections: sectionsToStore(form.sections),
});

export function createTemplate(userId: string, form: TemplateForm): Promise<Result<SummaryTemplate>> {
  return settle(async () => {
    const { data, error } = await templates()
      .insert({ ...storedForm(form), user_id: userId })
      .select("*")
      .single();
    throwIfFailed(error);
    return data as SummaryTemplate;
  });
}

/** Writes the form over the template and returns the template as saved. */
export function updateTemplate(template: SummaryTemplate, form: TemplateForm): Promise<Result<SummaryTemplate>> {
  return settle(async () => {
    const values = storedForm(form);
    const { error } = await templates().update(values).eq("id", template.id);
    throwIfFailed(error);
    return { ...template, ...values };
  });
}

export function deleteTemplate(id: string): Promise<Result<null>> {
  return settle(async () => {
    const { error } = await templates().delete().eq("id", id);
    throwIfFailed(error);
    return null;
  });
}
