// The lengths of the recordings of the notes shown. A page's rows carry their
// main recording; the others (a merged note's, and every one of a note that
// arrived live, without its embedded records) are read once, together.
import { useEffect, useMemo, useRef, useState } from "react";
import { loadRecordingLengths } from "./feedQueries";
import { audioIdsOf } from "./recordingLengths";
import type { FeedNote } from "./types";

type Lengths = ReadonlyMap<string, number | null>;

const shownNotes = (notes: readonly FeedNote[], found: readonly FeedNote[] | null) => [...notes, ...(found ?? [])];

export function useRecordingLengths(notes: readonly FeedNote[], found: readonly FeedNote[] | null): Lengths {
  const [read, setRead] = useState<Lengths>(new Map());
  // Ids being read or read already, so that each is asked for once.
  const asked = useRef(new Set<string>());
  const embedded = useMemo(() => {
    const lengths = new Map<string, number | null>();
    for (const { audio_files: main } of shownNotes(notes, found)) if (main?.id) lengths.set(main.id, main.duration_sec);
    return lengths;
  }, [notes, found]);

  useEffect(() => {
    const ids = new Set(shownNotes(notes, found).flatMap(audioIdsOf));
    const missing = [...ids].filter((id) => !embedded.has(id) && !asked.current.has(id));
    if (missing.length === 0) return;
    for (const id of missing) asked.current.add(id);
    void loadRecordingLengths(missing).then(({ data }) => {
      if (data) setRead((before) => new Map([...before, ...data]));
      // Not read: a later change of the notes asks again.
      else for (const id of missing) asked.current.delete(id);
    });
  }, [notes, found, embedded]);

  return useMemo(() => new Map([...read, ...embedded]), [read, embedded]);
}
