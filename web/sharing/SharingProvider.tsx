// Gives the notes screens their "Share" entries: the sharing dialog, whose
// code comes when it is first opened.
import type { ReactNode } from "react";
import { lazyComponent } from "../common/ui/lazyComponent";
import { type ShareDialogProps, ShareDialogProvider } from "../notes";

const ShareDialog = lazyComponent<ShareDialogProps>(() => import("./ShareDialog").then((m) => m.ShareDialog));
const renderShareDialog = (props: ShareDialogProps) => <ShareDialog {...props} />;

export function SharingProvider({ children }: { children: ReactNode }) {
  return <ShareDialogProvider render={renderShareDialog}>{children}</ShareDialogProvider>;
}
