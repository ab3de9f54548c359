// The note page's menu: sharing (when a share dialog is provided),
// retranscription, and deleting the audio or the whole note.
import { MoreHorizontal, RefreshCw, Share2, Trash2, VolumeX } from "lucide-react";
import { type ReactNode, useState } from "react";
import { IconButton } from "../../common/ui/IconButton";
import { useMenu } from "../../common/ui/useMenu";

export interface NoteMenuProps {
  onShare?: () => void;
  onRetranscribe?: () => void;
  onDeleteAudio?: () => void;
  onDeleteNote: () => void;
}

export function NoteMenu({ onShare, onRetranscribe, onDeleteAudio, onDeleteNote }: NoteMenuProps) {
  const [open, setOpen] = useState(false);
  const { box, button, list, choose } = useMenu(open, () => setOpen(false));

  const entry = (label: string, icon: ReactNode, action: () => void, danger = false) => (
    <button
      type="button"
      role="menuitem"
      className={`note-menu-item${danger ? " danger" : ""}`}
      onClick={choose(action)}
    >
      {icon} {label}
    </button>
  );

  return (
    <div className="note-menu" ref={box}>
      <IconButton
        ref={button}
        className="icon-button"
        label="Note menu"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <MoreHorizontal size={18} />
      </IconButton>
      {open && (
        <div className="note-menu-list" role="menu" {...list}>
          {onShare && (
            <>
              {entry("Share with Team", <Share2 size={15} />, onShare)}
              <div className="note-menu-separator" role="separator" />
            </>
          )}
          {onRetranscribe && entry("Retranscribe", <RefreshCw size={15} />, onRetranscribe)}
          {onDeleteAudio && entry("Delete Audio", <VolumeX size={15} />, onDeleteAudio, true)}
          {entry("Delete Note", <Trash2 size={15} />, onDeleteNote, true)}
        </div>
      )}
    </div>
  );
}
