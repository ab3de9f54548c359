// The labels of the note: read for each id, applied from the label picker,
// and removed one at a time.
import { useCallback, useEffect, useState } from "react";
import { type Label, labelsService } from "../labels/labelsService";

/** The note's labels; null when they could not be read. */
async function readNoteLabels(noteId: string): Promise<Label[] | null> {
  const { data: ids } = await labelsService.currentLabelIds(noteId);
  if (!ids) return null;
  if (ids.size === 0) return [];
  const { data: all } = await labelsService.list();
  return all && all.filter((label) => ids.has(label.id));
}

export function useNoteLabels(noteId: string) {
  const [labels, setLabels] = useState<Label[]>([]);

  // A failed read leaves the labels as they were.
  const reread = useCallback(async () => {
    const found = await readNoteLabels(noteId);
    if (found) setLabels(found);
  }, [noteId]);

  useEffect(() => {
    let live = true;
    void readNoteLabels(noteId).then((found) => live && found && setLabels(found));
    return () => {
      live = false;
    };
  }, [noteId]);

  const apply = useCallback(
    async (selection: Set<string>) => {
      const applied = await labelsService.applyLabels(noteId, selection);
      if (!applied.error) await reread();
      return applied;
    },
    [noteId, reread],
  );

  const remove = useCallback(
    async (labelId: string) => {
      setLabels((list) => list.filter((l) => l.id !== labelId));
      const { error } = await labelsService.removeLabelFromNote(noteId, labelId);
      if (error) await reread();
    },
    [noteId, reread],
  );

  return { labels, apply, remove };
}
