// Fills the note page's task places with this feature's list and sheet.
import type { ReactNode } from "react";
import { NotePageSlotsProvider, type NotePageSlots } from "../notes";
import { TaskDetailSheet } from "./TaskDetailSheet";
import { TaskList } from "./TaskList";

const TASK_SLOTS: NotePageSlots = { TaskList, TaskDetailSheet };

export function TaskSlotsProvider({ children }: { children: ReactNode }) {
  return <NotePageSlotsProvider slots={TASK_SLOTS}>{children}</NotePageSlotsProvider>;
}
