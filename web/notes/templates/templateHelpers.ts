// Pure functions over summary templates shared by the Templates screen, the
// template picker and the note page.
import { categoryLabel, templateCategories } from "./templateCategories";
import type { SummaryTemplate, TemplatePrefs, TemplateSection } from "./types";

export function parseTemplateSections(value: unknown): TemplateSection[] {
  if (value === null || value === undefined || value === "") return [];
  if (Array.isArray(value)) return value as TemplateSection[];
  if (typeof value !== "string") return [];
  try {
    const parsed: unknown = JSON.parse(value);
    return Array.isArray(parsed) ? (parsed as TemplateSection[]) : [];
  } catch {
    return [];
  }
}

export function describeTemplate(template: Pick<SummaryTemplate, "sections" | "context">): string {
  const sections = parseTemplateSections(template.sections);
  if (sections.length > 0) {
    const noun = sections.length === 1 ? "section" : "sections";
    return `${sections.length} ${noun}: ${sections.map((s) => s.title).join(", ")}`;
  }
  return template.context || "Adaptive summary";
}

/** "Recommended": every built-in template and the user's starred or default ones; "My Templates": the user's own. */
export function splitTemplates(templates: readonly SummaryTemplate[], userId: string | null, prefs: TemplatePrefs) {
  const starred = new Set(prefs.starredIds);
  const own = (t: SummaryTemplate) => userId !== null && t.user_id === userId;
  return {
    recommended: templates.filter(
      (t) => t.user_id === null || (own(t) && (starred.has(t.id) || t.id === prefs.defaultTemplateId)),
    ),
    mine: templates.filter(own),
  };
}

/** The default template first, then the starred ones, then the rest; each group in the given order. */
export function orderTemplates(templates: readonly SummaryTemplate[], prefs: TemplatePrefs): SummaryTemplate[] {
  const starred = new Set(prefs.starredIds);
  const rank = (t: SummaryTemplate) => (t.id === prefs.defaultTemplateId ? 0 : starred.has(t.id) ? 1 : 2);
  return templates
    .map((t, i) => ({ t, i }))
    .sort((a, b) => rank(a.t) - rank(b.t) || a.i - b.i)
    .map(({ t }) => t);
}

export const ALL_CATEGORIES = "all";

/** The categories that occur among the templates, in the table's order. */
export function presentCategories(templates: readonly SummaryTemplate[]) {
  const present = new Set(templates.map((t) => t.category));
  return templateCategories.filter((c) => present.has(c.key));
}

/** Choosing the active category again returns to all of them. */
export function toggleCategory(active: string, chosen: string): string {
  return active === chosen ? ALL_CATEGORIES : chosen;
}

export function filterTemplates(
  templates: readonly SummaryTemplate[],
  category: string,
  search: string,
): SummaryTemplate[] {
  const needle = search.toLowerCase();
  const matches = (t: SummaryTemplate) =>
    [t.name, t.context ?? "", categoryLabel(t.category)].some((field) => field.toLowerCase().includes(needle));
  return templates.filter(
    (t) => (category === ALL_CATEGORIES || t.category === category) && (search.trim() === "" || matches(t)),
  );
}

/** Adds the id to the starred list, or takes it out when it is there. */
export function toggleStarred(starredIds: readonly string[], id: string): string[] {
  return starredIds.includes(id) ? starredIds.filter((s) => s !== id) : [...starredIds, id];
}

/** Setting the current default as default clears it. */
export function nextDefault(current: string | null, id: string): string | null {
  return current === id ? null : id;
}

/** The sections worth storing: those whose title is not blank, as typed. */
export function sectionsToStore(sections: readonly TemplateSection[]): TemplateSection[] {
  return sections.filter((s) => s.title.trim() !== "").map((s) => ({ title: s.title, description: s.description }));
}
