// The lengths of the recordings of the notes shown. A page's rows carry their
// main recording; the others (a merged note's, and every one of a note that
// arrived live, without its embedded records) are read together, through the
// server state's cache, and kept while a newer set is read.
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import { dataOf } from "../../common/server/serverState";
import { feedKeys, loadRecordingLengths } from "./feedApi";
import { audioIdsOf } from "./recordingLengths";
import type { FeedNote } from "./types";

type Lengths = ReadonlyMap<string, number | null>;

const shownNotes = (notes: readonly FeedNote[], found: readonly FeedNote[] | null) => [...notes, ...(found ?? [])];

export function useRecordingLengths(notes: readonly FeedNote[], found: readonly FeedNote[] | null): Lengths {
  const embedded = useMemo(() => {
    const lengths = new Map<string, number | null>();
    for (const { audio_files: main } of shownNotes(notes, found)) if (main?.id) lengths.set(main.id, main.duration_sec);
    return lengths;
  }, [notes, found]);
  const missing = useMemo(() => {
    const ids = new Set(shownNotes(notes, found).flatMap(audioIdsOf));
    return [...ids].filter((id) => !embedded.has(id)).sort();
  }, [notes, found, embedded]);

  const { data: read } = useQuery({
    queryKey: feedKeys.lengths(missing),
    queryFn: () => dataOf(loadRecordingLengths(missing)),
    enabled: missing.length > 0,
    placeholderData: keepPreviousData,
  });
  return useMemo(() => new Map([...(read ?? []), ...embedded]), [read, embedded]);
}
