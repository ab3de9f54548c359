// Places on the note page that other features fill: the linked calendar
// event and the task list with its detail sheet (sharing joins through
// ../shareSlot, as on the feed). Each feature provides its own places; nested
// providers add to the ones around them. A place without one stays empty.
import { type ComponentType, createContext, type ReactNode, useContext, useMemo } from "react";
import type { TaskRow } from "./types";

export interface LinkedEventSlotProps {
  noteId: string;
  /** The linked event's attendees (none when no event is linked), for sharing. */
  onAttendees: (attendees: unknown[]) => void;
}

export interface TaskListSlotProps {
  tasks: TaskRow[];
  recentlyCompletedTaskIds: ReadonlySet<string>;
  onToggle: (task: TaskRow) => void;
  onOpen: (task: TaskRow) => void;
  onDismiss: (task: TaskRow) => void;
  onStrikeFinished: (taskId: string) => void;
}

export interface TaskDetailSlotProps {
  task: TaskRow;
  onClose: () => void;
  onComplete: (task: TaskRow) => void;
  onUncomplete: (task: TaskRow) => void;
  onDismiss: (task: TaskRow) => void;
}

export interface NotePageSlots {
  LinkedEventRow?: ComponentType<LinkedEventSlotProps>;
  TaskList?: ComponentType<TaskListSlotProps>;
  TaskDetailSheet?: ComponentType<TaskDetailSlotProps>;
}

const SlotsContext = createContext<NotePageSlots>({});

export function NotePageSlotsProvider({ slots, children }: { slots: NotePageSlots; children: ReactNode }) {
  const outer = useContext(SlotsContext);
  const merged = useMemo(() => ({ ...outer, ...slots }), [outer, slots]);
  return <SlotsContext.Provider value={merged}>{children}</SlotsContext.Provider>;
}

export const useNotePageSlots = () => useContext(SlotsContext);
