// The labels of the note: read for each id, applied from the label picker,
// and removed one at a time.
import { useCallback, useEffect, useState } from "react";
import { labelsService, type Label } from "../labels/labelsService";

async function readNoteLabels(noteId: string): Promise<Label[]> {
  const ids = await labelsService.currentLabelIds(noteId);
  if (ids.size === 0) return [];
  return (await labelsService.list()).filter((label) => ids.has(label.id));
}

export function useNoteLabels(noteId: string) {
  const [labels, setLabels] = useState<Label[]>([]);

  const reread = useCallback(async () => {
    try {
      setLabels(await readNoteLabels(noteId));
    } catch {
      // A failed read leaves the labels as they were.
    }
  }, [noteId]);

  useEffect(() => {
    let live = true;
    readNoteLabels(noteId).then(
      (found) => live && setLabels(found),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [noteId]);

  const apply = useCallback(
    async (selection: Set<string>) => {
      await labelsService.applyLabels(noteId, selection);
      await reread();
    },
    [noteId, reread],
  );

  const remove = useCallback(
    async (labelId: string) => {
      setLabels((list) => list.filter((l) => l.id !== labelId));
      try {
        await labelsService.removeLabelFromNote(noteId, labelId);
      } catch {
        await reread();
      }
    },
    [noteId, reread],
  );

  return { labels, apply, remove };
}
