// Sharing's public face: the provider that gives the notes screens their
// share dialog, and the two screens of notes shared with the user.
export { SharingProvider } from "./SharingProvider";
export { ShareDialog } from "./ShareDialog";
export { SharedWithMeScreen } from "./SharedWithMeScreen";
export { SharedNoteScreen } from "./SharedNoteScreen";
