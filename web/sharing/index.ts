// Sharing's public face: the provider that gives the notes screens their
// share dialog.

export { SharingProvider } from "./SharingProvider";
