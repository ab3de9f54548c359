// The labels of the note: read through the server state's cache, applied
// from the label picker, and removed one at a time (shown at once). A write
// has the note's labels read again; a failed read leaves them as they were.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { dataOf } from "../../common/server/serverState";
import { type Label, labelKeys, labelsService } from "../labels/labelsApi";

const NO_LABELS: Label[] = [];

export function useNoteLabels(noteId: string) {
  const client = useQueryClient();
  const key = labelKeys.ofNote(noteId);
  const { data: labels = NO_LABELS } = useQuery({ queryKey: key, queryFn: () => dataOf(labelsService.ofNote(noteId)) });
  const reread = useCallback(() => client.invalidateQueries({ queryKey: labelKeys.ofNote(noteId) }), [client, noteId]);

  const { mutateAsync: apply } = useMutation({
    mutationFn: (selection: Set<string>) => labelsService.applyLabels(noteId, selection),
    onSuccess: ({ error }) => (error ? undefined : reread()),
  });

  const { mutateAsync: remove } = useMutation({
    mutationFn: async (labelId: string) => {
      await client.cancelQueries({ queryKey: labelKeys.ofNote(noteId) });
      client.setQueryData<Label[]>(labelKeys.ofNote(noteId), (list) => list?.filter((l) => l.id !== labelId));
      const { error } = await labelsService.removeLabelFromNote(noteId, labelId);
      if (error) await reread();
    },
  });

  return { labels, apply, remove };
}
