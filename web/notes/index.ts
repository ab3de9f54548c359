// The notes workspace's public face: what the composition root and the other
// features use.

// Feed, labels and note deletion.
export { deleteNote, deleteNoteAudio } from "./deleteNote";
export { type FeedCalendar, type FeedCalendarEvent, FeedCalendarProvider } from "./feed/calendarSlot";
export { HomeScreen } from "./feed/HomeScreen";
export { LabelPicker, type LabelPickerProps } from "./labels/LabelPicker";
export { type Label, labelsService } from "./labels/labelsService";
// Note page, templates and editors, transcript and player.
export { NoteDetailScreen } from "./page/NoteDetailScreen";
export {
  type LinkedEventSlotProps,
  type NotePageSlots,
  NotePageSlotsProvider,
  type TaskDetailSlotProps,
  type TaskListSlotProps,
} from "./page/slots";
export type { NoteRow, NoteStatus, SummaryRow, TaskRow } from "./page/types";
export { useNoteTasks } from "./page/useNoteTasks";
export { type RenderShareDialog, type ShareDialogProps, ShareDialogProvider, useShareDialog } from "./shareSlot";
export { TemplatesScreen } from "./templates/TemplatesScreen";
