// The user's labels for a dialog, through the server state's cache: read
// when a dialog opens. `show` changes
// the list on screen alone (a drag under way). The dialogs' writes are
// `useLabelWrites`: a write that succeeded shows its outcome at once, and
// every write has the labels (the list and each note's) read again.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import type { Result } from "../../common/server/result";
import { dataOf } from "../../common/server/serverState";
import type { LabelColorKey } from "../../common/ui/labelPalette";
import { type Label, labelKeys, labelsService } from "./labelsApi";

type Change = (labels: Label[]) => Label[];

function useShow() {
  const client = useQueryClient();
  return useCallback(
    (change: Change) => client.setQueryData<Label[]>(labelKeys.list(), (labels) => change(labels ?? [])),
    [client],
  );
}

export function useLabelList() {
  const { data, isPending, error } = useQuery({
    queryKey: labelKeys.list(),
    queryFn: () => dataOf(labelsService.list()),
  });
  return { labels: data ?? [], loading: isPending, error, show: useShow() };
}

/** A label saved as given: the new one when `target` is null. */
interface Saved {
  target: Label | null;
  name: string;
  color: LabelColorKey;
}

async function sendSave({ target, name, color }: Saved): Promise<Result<Label>> {
  if (!target) return labelsService.create(name, color);
  const { error } = await labelsService.update(target.id, name, color);
  return error ? { data: null, error } : { data: { ...target, name, color }, error: null };
}

export function useLabelWrites() {
  const client = useQueryClient();
  const show = useShow();
  const reread = () => client.invalidateQueries({ queryKey: labelKeys.all });
  const save = useMutation({
    mutationFn: sendSave,
    onSuccess: ({ data: saved }) => {
      if (!saved) return;
      const known = (all: Label[]) => all.some((label) => label.id === saved.id);
      show((all) => (known(all) ? all.map((label) => (label.id === saved.id ? saved : label)) : [...all, saved]));
    },
    onSettled: reread,
  });
  const remove = useMutation({
    mutationFn: (label: Label) => labelsService.remove(label.id),
    onSuccess: ({ error }, removed) => {
      if (!error) show((all) => all.filter((label) => label.id !== removed.id));
    },
    onSettled: reread,
  });
  const reorder = useMutation({ mutationFn: labelsService.reorder, onSettled: reread });
  return { save: save.mutateAsync, remove: remove.mutateAsync, reorder: reorder.mutateAsync };
}
