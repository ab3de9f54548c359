// A summary template as the backend stores it, and the user's preferences.
export interface TemplateSection {
  title: string;
  description: string;
}

export interface SummaryTemplate {
  id: string;
  /** The owner; null for a built-in template. */
  user_id: string | null;
  name: string;
  category: string;
  context: string | null;
  /** A list of sections, or a text holding one (parseTemplateSections reads both). */
  sections: unknown;
  created_at: string;
}

export interface TemplatePrefs {
  defaultTemplateId: string | null;
  starredIds: string[];
}
