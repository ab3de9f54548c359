// What the upload stages ask of the running app, the same for the upload
// card's run and the notes feed's retry.
import { getAudioStorageMode, keepsLocalCopy } from "../common/settings/userSettings";
import { invoke } from "../shell/native";
import { linkNoteToEvent } from "./calendarLink";
import { signedInUserId } from "./recordingApi";
import { rememberKeptCopy } from "./startupCleanup";
import type { UploadStageDeps } from "./upload/uploadStages";

export const uploadShellDeps: UploadStageDeps = {
  invoke,
  userId: signedInUserId,
  keepsLocalCopy: async () => keepsLocalCopy(await getAudioStorageMode()),
  linkNoteToEvent,
  keptLocalCopy: rememberKeptCopy,
};
