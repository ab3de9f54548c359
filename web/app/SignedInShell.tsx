// The signed-in part of the main window: its providers around the layout.
// Its code comes at sign-in (or at once when a session was kept).

import { CalendarPlacesProvider } from "../meetings";
import { RecordingProvider } from "../recording/RecordingProvider";
import { SharingProvider } from "../sharing";
import { TaskSlotsProvider } from "../tasks";
import { UpdaterProvider } from "../updater";
import { AppLayout } from "./AppLayout";
import { type Provider, ProviderStack } from "./providers";
import { ServerStateProvider } from "./ServerStateProvider";

/** Around the signed-in layout, outermost first; the server state's cache lives as long as the signed-in part. */
const SIGNED_IN_PROVIDERS: readonly Provider[] = [
  ServerStateProvider,
  UpdaterProvider,
  CalendarPlacesProvider,
  RecordingProvider,
  TaskSlotsProvider,
  SharingProvider,
];

export function SignedInShell() {
  return (
    <ProviderStack providers={SIGNED_IN_PROVIDERS}>
      <AppLayout />
    </ProviderStack>
  );
}
