// The feed's notes by day.
import type { Label } from "../labels/labelsService";
import type { DayGroup } from "./feedFilters";
import { NoteRow, type NoteRowProps } from "./NoteRow";
import type { TaskCount, ViewMode } from "./types";

export type RowHandlers = Pick<
  NoteRowProps,
  "onOpen" | "onToggleSelected" | "onMenu" | "onEditLabels" | "onShare" | "onArchive" | "onDelete"
>;

export interface FeedListProps {
  groups: readonly DayGroup[];
  view: ViewMode;
  labelsById: ReadonlyMap<string, Label>;
  tasks: ReadonlyMap<string, TaskCount>;
  selecting: boolean;
  selected: ReadonlySet<string>;
  menuNoteId: string | null;
  canShare: boolean;
  handlers: RowHandlers;
}

export function FeedList(props: FeedListProps) {
  return (
    <>
      {props.groups.map((group) => (
        <section key={group.key} className="feed-day" aria-label={group.title}>
          <h2 className="feed-day-title">{group.title}</h2>
          <ul className="feed-notes">
            {group.notes.map((note) => (
              <NoteRow
                key={note.id}
                note={note}
                view={props.view}
                labelsById={props.labelsById}
                tasks={props.tasks.get(note.id)}
                selecting={props.selecting}
                selected={props.selected.has(note.id)}
                menuOpen={props.menuNoteId === note.id}
                canShare={props.canShare}
                {...props.handlers}
              />
            ))}
          </ul>
        </section>
      ))}
    </>
  );
}
