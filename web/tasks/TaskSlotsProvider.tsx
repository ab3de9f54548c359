// Fills the note page's task places with this feature's list and sheet, whose
// code comes when a note page first shows them.
import type { ReactNode } from "react";
import { lazyComponent } from "../common/ui/lazyComponent";
import { type NotePageSlots, NotePageSlotsProvider } from "../notes";

const TASK_SLOTS: NotePageSlots = {
  TaskList: lazyComponent(() => import("./TaskList").then((m) => m.TaskList)),
  TaskDetailSheet: lazyComponent(() => import("./TaskDetailSheet").then((m) => m.TaskDetailSheet)),
};

export function TaskSlotsProvider({ children }: { children: ReactNode }) {
  return <NotePageSlotsProvider slots={TASK_SLOTS}>{children}</NotePageSlotsProvider>;
}
