// Sharing's public face: the provider that gives the notes screens their
// share dialog, and the two screens of notes shared with the user.

export { ShareDialog } from "./ShareDialog";
export { SharedNoteScreen } from "./SharedNoteScreen";
export { SharedWithMeScreen } from "./SharedWithMeScreen";
export { SharingProvider } from "./SharingProvider";
