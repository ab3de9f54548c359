// The feed's notes by day: each day's heading and its notes are rows of one
// windowed list, so only those near the visible part are made however many
// pages are loaded.
import { useCallback, useMemo } from "react";
import { WindowedList } from "../../common/ui/WindowedList";
import type { Label } from "../labels/labelsApi";
import type { DayGroup } from "./feedFilters";
import { NoteRow, type NoteRowProps } from "./NoteRow";
import { recordingsLength } from "./recordingLengths";
import type { FeedNote, TaskCount, ViewMode } from "./types";

type RowHandlers = Pick<
  NoteRowProps,
  "onOpen" | "onToggleSelected" | "onMenu" | "onEditLabels" | "onShare" | "onArchive" | "onDelete"
>;

export interface FeedListProps {
  groups: readonly DayGroup[];
  view: ViewMode;
  labelsById: ReadonlyMap<string, Label>;
  tasks: ReadonlyMap<string, TaskCount>;
  /** Recording lengths by audio file id. */
  lengths: ReadonlyMap<string, number | null>;
  selecting: boolean;
  selected: ReadonlySet<string>;
  menuNoteId: string | null;
  canShare: boolean;
  handlers: RowHandlers;
}

type FeedRow = { kind: "day"; key: string; title: string } | { kind: "note"; key: string; note: FeedNote };

// Assumed heights until a row is measured: a day's heading (with the space
// above it) and a note of one line of details.
const DAY_PX = 47;
const NOTE_PX = 62;

function feedRows(groups: readonly DayGroup[]): FeedRow[] {
  const rows: FeedRow[] = [];
  for (const group of groups) {
    rows.push({ kind: "day", key: `day ${group.key}`, title: group.title });
    for (const note of group.notes) rows.push({ kind: "note", key: note.id, note });
  }
  return rows;
}

export function FeedList(props: FeedListProps) {
  const { groups, view, labelsById, tasks, lengths, selecting, selected, menuNoteId, canShare, handlers } = props;
  const rows = useMemo(() => feedRows(groups), [groups]);
  const estimate = useCallback((index: number) => (rows[index].kind === "day" ? DAY_PX : NOTE_PX), [rows]);
  const rowKey = useCallback((index: number) => rows[index].key, [rows]);
  const renderRow = useCallback(
    (index: number) => {
      const row = rows[index];
      if (row.kind === "day") return <h2 className="feed-day-title">{row.title}</h2>;
      const { note } = row;
      return (
        <NoteRow
          note={note}
          view={view}
          labelsById={labelsById}
          tasks={tasks.get(note.id)}
          lengthSec={recordingsLength(note, lengths)}
          selecting={selecting}
          selected={selected.has(note.id)}
          menuOpen={menuNoteId === note.id}
          canShare={canShare}
          {...handlers}
        />
      );
    },
    [rows, view, labelsById, tasks, lengths, selecting, selected, menuNoteId, canShare, handlers],
  );
  // A labelled region rather than a feed: a feed holds articles alone, and
  // the days' headings sit between the notes.
  return (
    <section aria-label="Notes">
      <WindowedList
        className="feed-list"
        count={rows.length}
        estimate={estimate}
        rowKey={rowKey}
        renderRow={renderRow}
      />
    </section>
  );
}
