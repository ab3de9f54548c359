// Where the sharing dialog joins the notes screens. Until one is provided,
// the screens offer no "Share" entry.
import { createContext, type ReactNode, useContext } from "react";

export interface ShareDialogProps {
  noteId: string;
  /** The linked meeting's attendees, when known. */
  attendees?: readonly unknown[];
  onClose: () => void;
  /** Raised when the dialog copied the note's link. */
  onLinkCopied: () => void;
}

/** Renders the sharing dialog for a note. */
export type RenderShareDialog = (props: ShareDialogProps) => ReactNode;

const ShareDialogSlot = createContext<RenderShareDialog | null>(null);

export function ShareDialogProvider({ render, children }: { render: RenderShareDialog; children: ReactNode }) {
  return <ShareDialogSlot.Provider value={render}>{children}</ShareDialogSlot.Provider>;
}

/** The sharing dialog's renderer, or null while none is provided. */
export function useShareDialog(): RenderShareDialog | null {
  return useContext(ShareDialogSlot);
}
