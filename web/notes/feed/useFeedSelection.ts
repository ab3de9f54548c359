// Which notes are selected for labelling, merging, archiving or deleting,
// and whether the feed is choosing them at all.
import { useCallback, useState } from "react";
import type { FeedNote } from "./types";

export interface FeedSelection {
  selecting: boolean;
  selected: ReadonlySet<string>;
  /** Starts choosing, with nothing chosen. */
  start: () => void;
  /** Stops choosing and forgets the choice. */
  leave: () => void;
  toggle: (note: FeedNote) => void;
  choose: (notes: readonly FeedNote[]) => void;
}

export function useFeedSelection(): FeedSelection {
  const [selecting, setSelecting] = useState(false);
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const start = useCallback(() => {
    setSelecting(true);
    setSelected(new Set());
  }, []);
  const leave = useCallback(() => {
    setSelecting(false);
    setSelected(new Set());
  }, []);
  const toggle = useCallback(
    (note: FeedNote) =>
      setSelected((set) => {
        const next = new Set(set);
        if (next.has(note.id)) next.delete(note.id);
        else next.add(note.id);
        return next;
      }),
    [],
  );
  const choose = useCallback((notes: readonly FeedNote[]) => setSelected(new Set(notes.map((note) => note.id))), []);
  return { selecting, selected, start, leave, toggle, choose };
}
