// An action item as the task screens read it: the note page's row with the
// columns the rows and the sheet show, and the note's title when embedded.
import type { TaskRow } from "../notes";

export interface Task extends TaskRow {
  description?: string;
  context?: string | null;
  urgency?: string;
  created_at?: string;
  /** "notes(title)" embedded by the query, when it asked for it. */
  notes?: { title: string | null } | null;
}

export const asTask = (row: TaskRow): Task => row as Task;

export const noteTitleOf = (task: Task): string | null => task.notes?.title ?? null;
