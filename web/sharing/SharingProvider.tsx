// Gives the notes screens their "Share" entries: the sharing dialog.
import type { ReactNode } from "react";
import { ShareDialogProvider, type ShareDialogProps } from "../notes";
import { ShareDialog } from "./ShareDialog";

const renderShareDialog = (props: ShareDialogProps) => <ShareDialog {...props} />;

export function SharingProvider({ children }: { children: ReactNode }) {
  return <ShareDialogProvider render={renderShareDialog}>{children}</ShareDialogProvider>;
}
