// The user's labels for a dialog: loaded when it opens (and again when
// `reloadKey` changes); a failed load shows an empty list.
import { useEffect, useState } from "react";
import { type Label, labelsService } from "./labelsService";

export function useLabelList(reloadKey = 0) {
  const [labels, setLabels] = useState<Label[]>([]);
  const [loading, setLoading] = useState(true);
  useEffect(() => {
    let live = true;
    void labelsService.list().then(({ data }) => {
      if (!live) return;
      setLabels(data ?? []);
      setLoading(false);
    });
    return () => {
      live = false;
    };
  }, [reloadKey]);
  return { labels, setLabels, loading };
}
