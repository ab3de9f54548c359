// "Add Context": the user's notes, the notes shared with the user and the
// labels, each searchable. Notes are ticked on and off; a label is chosen at
// once and closes the dialog.
import { useQuery } from "@tanstack/react-query";
import { Check, Loader2, Search, X } from "lucide-react";
import { useState } from "react";
import { formatShortDate } from "../../common/text/formats";
import { DialogActions } from "../../common/ui/DialogActions";
import { DialogHeader } from "../../common/ui/DialogHeader";
import { IconButton } from "../../common/ui/IconButton";
import { labelHex } from "../../common/ui/labelPalette";
import { Modal } from "../../common/ui/Modal";
import { chatKeys, type PickableNote, readPickerLists } from "./chatApi";
import { noteCountText, noteTitle } from "./contextText";
import type { ContextLabel, ContextNote } from "./types";

type Tab = "mine" | "shared" | "labels";
const TABS: { id: Tab; name: string }[] = [
  { id: "mine", name: "My Notes" },
  { id: "shared", name: "Shared" },
  { id: "labels", name: "Labels" },
];

export interface ContextDialogProps {
  userId?: string;
  selectedNotes: ContextNote[];
  selectedLabel: ContextLabel | null;
  onNotesChange: (notes: ContextNote[]) => void;
  onLabelChange: (label: ContextLabel | null) => void;
  onClose: () => void;
}

export function ContextDialog({
  userId,
  selectedNotes,
  selectedLabel,
  onNotesChange,
  onLabelChange,
  onClose,
}: ContextDialogProps) {
  const { data: lists } = useQuery({ queryKey: chatKeys.pickerLists(userId), queryFn: () => readPickerLists(userId) });
  const [tab, setTab] = useState<Tab>("mine");
  const [query, setQuery] = useState("");

  const needle = query.trim().toLowerCase();
  const matches = (text: string | null) => !needle || (text ?? "").toLowerCase().includes(needle);
  const chosen = new Set(selectedNotes.map((note) => note.id));
  const toggle = (note: PickableNote) =>
    onNotesChange(
      chosen.has(note.id)
        ? selectedNotes.filter((n) => n.id !== note.id)
        : [...selectedNotes, { id: note.id, title: note.title }],
    );

  const noteRows = (notes: PickableNote[]) => {
    const shown = notes.filter((note) => matches(note.title));
    if (shown.length === 0)
      return <p className="context-empty">{needle ? "No notes match your search" : "No notes available"}</p>;
    return (
      <ul className="context-list">
        {shown.map((note) => (
          <li key={note.id}>
            <label className="context-row">
              <input type="checkbox" checked={chosen.has(note.id)} onChange={() => toggle(note)} />
              <span className="context-row-title">{noteTitle(note)}</span>
              <span className="context-row-meta">{formatShortDate(new Date(note.created_at))}</span>
            </label>
          </li>
        ))}
      </ul>
    );
  };

  const labelRows = (labels: ContextLabel[]) => {
    const shown = labels.filter((label) => matches(label.name));
    if (shown.length === 0)
      return <p className="context-empty">{needle ? "No labels match your search" : "No labels yet"}</p>;
    return (
      <ul className="context-list">
        {shown.map((label) => (
          <li key={label.id}>
            <button
              type="button"
              className="context-row"
              onClick={() => {
                onLabelChange(label);
                onClose();
              }}
            >
              <span className="chat-label-dot" style={{ background: labelHex(label.color) }} />
              <span className="context-row-title">{label.name}</span>
              <span className="context-row-meta">{noteCountText(label.noteCount ?? 0)}</span>
              {selectedLabel?.id === label.id && <Check size={14} aria-label="Chosen" />}
            </button>
          </li>
        ))}
      </ul>
    );
  };

  return (
    <Modal label="Add Context" onClose={onClose} className="context-dialog">
      <DialogHeader title="Add Context" onClose={onClose} />
      <div className="context-tabs" role="tablist">
        {TABS.map(({ id, name }) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            className={`context-tab ${tab === id ? "active" : ""}`}
            onClick={() => {
              setTab(id);
              setQuery("");
            }}
          >
            {name}
          </button>
        ))}
      </div>
      <div className="context-search">
        <Search size={14} />
        <input
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          placeholder={tab === "labels" ? "Search labels..." : "Search notes..."}
        />
        {query && (
          <IconButton className="icon-button" label="Clear search" onClick={() => setQuery("")}>
            <X size={12} />
          </IconButton>
        )}
      </div>
      {tab !== "labels" && selectedNotes.length > 0 && (
        <div className="context-selected">
          <span>{noteCountText(selectedNotes.length)} selected</span>
          <button type="button" className="link-button" onClick={() => onNotesChange([])}>
            Clear all
          </button>
        </div>
      )}
      <div className="context-body">
        {!lists ? (
          <Loader2 className="spin" size={18} aria-label="Loading" />
        ) : tab === "labels" ? (
          labelRows(lists.labels)
        ) : (
          noteRows(tab === "mine" ? lists.mine : lists.shared)
        )}
      </div>
      <DialogActions onConfirm={onClose} confirmLabel="Done" />
    </Modal>
  );
}
