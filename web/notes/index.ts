// The notes workspace's public face: what the composition root and the other
// features use.

// Feed, labels and note deletion.
export { deleteNote, deleteNoteAudio } from "./deleteNote";
export { labelsService, type Label } from "./labels/labelsService";
export { LabelPicker, type LabelPickerProps } from "./labels/LabelPicker";
export { HomeScreen } from "./feed/HomeScreen";
export { FeedCalendarProvider, type FeedCalendar, type FeedCalendarEvent } from "./feed/calendarSlot";
export { ShareDialogProvider, useShareDialog, type ShareDialogProps, type RenderShareDialog } from "./shareSlot";

// Note page, templates and editors, transcript and player.
export { NoteDetailScreen } from "./page/NoteDetailScreen";
export {
  NotePageSlotsProvider,
  type NotePageSlots,
  type LinkedEventSlotProps,
  type TaskListSlotProps,
  type TaskDetailSlotProps,
} from "./page/slots";
export type { NoteRow, SummaryRow, TaskRow, NoteStatus } from "./page/types";
export { useNoteTasks } from "./page/useNoteTasks";
export { TemplatesScreen } from "./templates/TemplatesScreen";
