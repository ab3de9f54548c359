// The notes workspace's public face: what the other features use.

// Feed and labels.
export { type FeedCalendar, FeedCalendarProvider } from "./feed/calendarSlot";
export { labelsService } from "./labels/labelsApi";
// The note page's places and tasks.
export {
  type LinkedEventSlotProps,
  type NotePageSlots,
  NotePageSlotsProvider,
  type TaskDetailSlotProps,
  type TaskListSlotProps,
} from "./page/slots";
export type { TaskRow } from "./page/types";
export { useNoteTasks } from "./page/useNoteTasks";
export { type ShareDialogProps, ShareDialogProvider } from "./shareSlot";
