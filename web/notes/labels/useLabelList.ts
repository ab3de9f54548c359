// The user's labels for a dialog, through the server state's cache: read
// when a dialog opens (and again when `reloadKey` changes). `show` changes
// the list on screen alone (a drag under way); `changed` shows a write's
// outcome and has the list read again.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useRef } from "react";
import { dataOf } from "../../common/server/serverState";
import { type Label, labelKeys, labelsService } from "./labelsService";

type Change = (labels: Label[]) => Label[];

export function useLabelList(reloadKey = 0) {
  const client = useQueryClient();
  const { data, isPending, error } = useQuery({
    queryKey: labelKeys.list(),
    queryFn: () => dataOf(labelsService.list()),
  });
  // The dialog's first read is the query's own; only a later raise reads again.
  const readFor = useRef(reloadKey);
  useEffect(() => {
    if (readFor.current === reloadKey) return;
    readFor.current = reloadKey;
    void client.invalidateQueries({ queryKey: labelKeys.all });
  }, [client, reloadKey]);
  const show = useCallback(
    (change: Change) => client.setQueryData<Label[]>(labelKeys.list(), (labels) => change(labels ?? [])),
    [client],
  );
  const reread = useCallback(() => void client.invalidateQueries({ queryKey: labelKeys.all }), [client]);
  const changed = useCallback(
    (change: Change) => {
      show(change);
      reread();
    },
    [show, reread],
  );
  return { labels: data ?? [], loading: isPending, error, show, changed, reread };
}
