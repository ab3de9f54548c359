// The signed-in part of the main window: its providers around the layout.
// Its code comes at sign-in (or at once when a session was kept).
import { RecordingProvider } from "../recording/RecordingProvider";
import { TaskSlotsProvider } from "../tasks";
import { SharingProvider } from "../sharing";
import { UpdaterProvider } from "../updater";
import { CalendarPlacesProvider } from "../meetings";
import { AppLayout } from "./AppLayout";
import { ProviderStack, type Provider } from "./providers";

/** Around the signed-in layout, outermost first. */
export const SIGNED_IN_PROVIDERS: readonly Provider[] = [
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
