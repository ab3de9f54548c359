// One note of the feed, with its row menu.
import {
  Archive,
  ArchiveRestore,
  Check,
  FileText,
  GitMerge,
  Loader2,
  MoreHorizontal,
  Share2,
  Tag,
  Trash2,
} from "lucide-react";
import { type KeyboardEvent, memo } from "react";
import { formatMinutes, formatRelativeTime } from "../../common/text/formats";
import { IconButton } from "../../common/ui/IconButton";
import { useMenu } from "../../common/ui/useMenu";
import { LabelChip } from "../labels/LabelChip";
import type { Label } from "../labels/labelsApi";
import type { FeedNote, TaskCount, ViewMode } from "./types";

const MAX_CHIPS = 3;

const STATUS_BADGES: Record<string, string> = { pending: "Pending", processing: "Processing", failed: "Failed" };

function taskLabel({ done, total }: TaskCount): string {
  const s = total === 1 ? "" : "s";
  return done === total ? `All ${total} task${s} done` : `${done} of ${total} task${s} done`;
}

export interface NoteRowProps {
  note: FeedNote;
  view: ViewMode;
  /** Labels by id, as loaded: their current names and colours win over the embedded ones. */
  labelsById: ReadonlyMap<string, Label>;
  tasks: TaskCount | undefined;
  /** How long the note's recordings run together, in seconds. */
  lengthSec: number | null;
  selecting: boolean;
  selected: boolean;
  menuOpen: boolean;
  canShare: boolean;
  onOpen: (note: FeedNote) => void;
  onToggleSelected: (note: FeedNote) => void;
  onMenu: (note: FeedNote | null) => void;
  onEditLabels: (note: FeedNote) => void;
  onShare: (note: FeedNote) => void;
  onArchive: (note: FeedNote) => void;
  onDelete: (note: FeedNote) => void;
}

function NoteRowView(props: NoteRowProps) {
  const { note, tasks, selecting, selected } = props;
  const audioCount = note.audio_file_ids?.length ?? 0;
  const icon =
    note.status === "processing" ? (
      <Loader2 size={16} className="spin" />
    ) : audioCount > 1 ? (
      <GitMerge size={16} />
    ) : (
      <FileText size={16} />
    );
  const badge = STATUS_BADGES[note.status];
  const duration = formatMinutes(props.lengthSec);
  const chips = note.labels.slice(0, MAX_CHIPS).map((label) => props.labelsById.get(label.id) ?? label);
  const open = () => (selecting ? props.onToggleSelected(note) : props.onOpen(note));
  // A button's keys: Enter, and Space (which would scroll the feed otherwise).
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.target !== e.currentTarget || (e.key !== "Enter" && e.key !== " ")) return;
    e.preventDefault();
    open();
  };

  return (
    <article className={`feed-note${selected ? " selected" : ""}`} data-note-id={note.id}>
      {/* While selecting, the whole row is the note's checkbox: a control inside a control reads as neither. */}
      <div
        className="feed-note-main"
        role={selecting ? "checkbox" : "button"}
        aria-checked={selecting ? selected : undefined}
        aria-label={selecting ? `Select ${note.title || "Untitled Note"}` : undefined}
        tabIndex={0}
        onClick={open}
        onKeyDown={onKeyDown}
      >
        {selecting && (
          <span className={`feed-check${selected ? " on" : ""}`} aria-hidden>
            {selected && <Check size={12} />}
          </span>
        )}
        <span className="feed-row-icon">{icon}</span>
        <div className="feed-note-text">
          <div className="feed-note-title">
            <span className="feed-note-name">{note.title || "Untitled Note"}</span>
            {badge && (
              <span className={`feed-badge status-${note.status}`}>
                {note.status === "processing" && <Loader2 size={11} className="spin" />}
                {badge}
              </span>
            )}
            {note.linked_event_title && <span className="feed-event-chip">{note.linked_event_title}</span>}
          </div>
          <div className="feed-row-meta">
            <span>{formatRelativeTime(note.recorded_at ?? note.created_at)}</span>
            {duration && <span>{duration}</span>}
            {audioCount > 1 && <span>{audioCount} recordings</span>}
            {tasks && tasks.total > 0 && (
              <span className={`feed-tasks${tasks.done === tasks.total ? " done" : ""}`} aria-label={taskLabel(tasks)}>
                {tasks.done}/{tasks.total}
              </span>
            )}
            {chips.map((label) => (
              <LabelChip key={label.id} name={label.name} color={label.color} />
            ))}
            {note.labels.length > MAX_CHIPS && (
              <span className="feed-more-labels">+{note.labels.length - MAX_CHIPS}</span>
            )}
          </div>
        </div>
      </div>
      {!selecting && (
        <RowMenu
          open={props.menuOpen}
          archived={props.view === "archived"}
          canShare={props.canShare}
          onToggle={() => props.onMenu(props.menuOpen ? null : note)}
          onClose={() => props.onMenu(null)}
          onEditLabels={() => props.onEditLabels(note)}
          onShare={() => props.onShare(note)}
          onArchive={() => props.onArchive(note)}
          onDelete={() => props.onDelete(note)}
        />
      )}
    </article>
  );
}

export const NoteRow = memo(NoteRowView);

interface RowMenuProps {
  open: boolean;
  archived: boolean;
  canShare: boolean;
  onToggle: () => void;
  onClose: () => void;
  onEditLabels: () => void;
  onShare: () => void;
  onArchive: () => void;
  onDelete: () => void;
}

function RowMenu({ open, archived, canShare, onToggle, onClose, ...act }: RowMenuProps) {
  const { box, button, list, choose } = useMenu(open, onClose);
  return (
    <div className={`feed-row-menu${open ? " open" : ""}`} ref={box}>
      <IconButton
        ref={button}
        className="icon-button feed-row-menu-button"
        label="Note actions"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={onToggle}
      >
        <MoreHorizontal size={16} />
      </IconButton>
      {open && (
        <div className="feed-menu" role="menu" {...list}>
          <button type="button" role="menuitem" onClick={choose(act.onEditLabels)}>
            <Tag size={14} /> Edit labels
          </button>
          {canShare && (
            <button type="button" role="menuitem" onClick={choose(act.onShare)}>
              <Share2 size={14} /> Share
            </button>
          )}
          <hr />
          <button type="button" role="menuitem" onClick={choose(act.onArchive)}>
            {archived ? <ArchiveRestore size={14} /> : <Archive size={14} />} {archived ? "Unarchive" : "Archive"}
          </button>
          <button type="button" role="menuitem" className="danger" onClick={choose(act.onDelete)}>
            <Trash2 size={14} /> Delete
          </button>
        </div>
      )}
    </div>
  );
}
