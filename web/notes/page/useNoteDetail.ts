// One note with its summaries, tasks, markers and the user's templates, read
// through the server state's cache and kept current through three realtime
// channels: a pushed change of the note is set in its key, a change of its
// summaries or tasks has them read again. The page makes a fresh one for each
// note it opens. A note that could not be read (no reply) is read again on
// the retry, when the connection comes back and when the window regains focus.
import { type QueryKey, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { subscribeToTables } from "../../common/server/realtimeChannel";
import { dataOf } from "../../common/server/serverState";
import { useAuth } from "../../common/session/AuthProvider";
import { loadTemplates, templateKeys } from "../templates/templatesApi";
import type { SummaryTemplate } from "../templates/types";
import { useTemplatePrefs } from "../templates/useTemplatePrefs";
import type { Marker } from "../transcript/transcript";
import { MARKER_ADDRESS_FRESH_MS, resolveMarkerImages } from "../transcript/transcriptApi";
import { noteKeys, readMarkers, readNote, readSummaries, readTasks } from "./noteApi";
import type { NoteRow, SummaryRow, TaskRow } from "./types";

type Update<T> = (kept: T) => T;

// What is shown until a read answers, the same list each time.
const NO_SUMMARIES: SummaryRow[] = [];
const NO_TASKS: TaskRow[] = [];
const NO_MARKERS: Marker[] = [];
const NO_TEMPLATES: SummaryTemplate[] = [];

async function noteOrMissing(id: string): Promise<NoteRow | null> {
  const { data, error } = await readNote(id);
  if (error) {
    console.error("[note] loading failed:", error);
    throw error;
  }
  return data;
}

export function useNoteDetail(id: string) {
  const navigate = useNavigate();
  const client = useQueryClient();
  const userId = useAuth().user?.id ?? null;
  const [selectedSummaryId, setSelectedSummaryId] = useState<string | null>(null);
  const [generatingTemplateId, setGeneratingTemplateId] = useState<string | null>(null);

  const read = useQuery({ queryKey: noteKeys.row(id), queryFn: () => noteOrMissing(id) });
  const summaryRead = useQuery({ queryKey: noteKeys.summaries(id), queryFn: () => dataOf(readSummaries(id)) });
  const taskRead = useQuery({ queryKey: noteKeys.tasks(id), queryFn: () => dataOf(readTasks(id)) });
  const markerRead = useQuery({
    queryKey: noteKeys.markers(id),
    queryFn: async () => resolveMarkerImages(await readMarkers(id)),
    // The images' signed addresses are made again well before they expire, not on every focus.
    staleTime: MARKER_ADDRESS_FRESH_MS,
  });
  const templateRead = useQuery({
    queryKey: templateKeys.list(userId ?? ""),
    queryFn: () => dataOf(loadTemplates(userId as string)),
    enabled: userId !== null,
  });
  const templatePrefs = useTemplatePrefs(userId);

  const row = read.data;
  const foreign = Boolean(row && userId && row.user_id !== userId);
  useEffect(() => {
    if (foreign) navigate("/", { replace: true });
  }, [foreign, navigate]);
  // The note is shown with its summaries and tasks once all three have answered.
  const note = row && !foreign && !summaryRead.isPending && !taskRead.isPending ? row : null;

  const set = useCallback(
    <T>(key: QueryKey, update: Update<T>) =>
      client.setQueryData<T>(key, (kept) => (kept === undefined ? kept : update(kept))),
    [client],
  );
  const setNote = useCallback((update: Update<NoteRow | null>) => set(noteKeys.row(id), update), [set, id]);
  const setSummaries = useCallback((update: Update<SummaryRow[]>) => set(noteKeys.summaries(id), update), [set, id]);
  const setTasks = useCallback(
    (update: Update<TaskRow[]>) => {
      // A read still on its way would put back the tasks from before the change.
      void client.cancelQueries({ queryKey: noteKeys.tasks(id) });
      set(noteKeys.tasks(id), update);
    },
    [client, set, id],
  );

  const rereadSummaries = useCallback(async (): Promise<SummaryRow[] | null> => {
    await client.invalidateQueries({ queryKey: noteKeys.summaries(id) });
    return client.getQueryData<SummaryRow[]>(noteKeys.summaries(id)) ?? null;
  }, [client, id]);

  const rereadSummariesAndTasks = useCallback(
    () =>
      Promise.all([
        client.invalidateQueries({ queryKey: noteKeys.summaries(id) }),
        client.invalidateQueries({ queryKey: noteKeys.tasks(id) }),
      ]),
    [client, id],
  );

  const retry = useCallback(() => void client.refetchQueries({ queryKey: noteKeys.one(id) }), [client, id]);

  // Realtime.
  useEffect(() => {
    const reread = (key: QueryKey) => void client.invalidateQueries({ queryKey: key });
    const leave = [
      subscribeToTables(`note-${id}`, [
        {
          table: "notes",
          event: "UPDATE",
          filter: `id=eq.${id}`,
          onChange: (payload) => {
            const next = payload.new as Partial<NoteRow>;
            // A read still on its way would put back the note from before the push.
            void client.cancelQueries({ queryKey: noteKeys.row(id) });
            client.setQueryData<NoteRow | null>(noteKeys.row(id), (kept) =>
              kept ? { ...kept, ...next, audio_files: kept.audio_files } : kept,
            );
            if (next.status === "ready") {
              reread(noteKeys.summaries(id));
              reread(noteKeys.tasks(id));
            }
          },
        },
      ]),
      subscribeToTables(`summaries-${id}`, [
        {
          table: "note_summaries",
          filter: `note_id=eq.${id}`,
          onChange: () => {
            reread(noteKeys.summaries(id));
            setGeneratingTemplateId(null);
          },
        },
      ]),
      subscribeToTables(`tasks-${id}`, [
        { table: "tasks", filter: `note_id=eq.${id}`, onChange: () => reread(noteKeys.tasks(id)) },
      ]),
    ];
    return () => {
      for (const stop of leave) stop();
    };
  }, [client, id]);

  return {
    note,
    setNote,
    missing: row === null,
    // While it is read again the page shows that it is loading.
    unreadable: read.isError && row === undefined && read.fetchStatus !== "fetching",
    retry,
    userId,
    summaries: summaryRead.data ?? NO_SUMMARIES,
    setSummaries,
    selectedSummaryId,
    setSelectedSummaryId,
    tasks: taskRead.data ?? NO_TASKS,
    setTasks,
    markers: markerRead.data ?? NO_MARKERS,
    templates: templateRead.data ?? NO_TEMPLATES,
    templatePrefs,
    generatingTemplateId,
    setGeneratingTemplateId,
    rereadSummaries,
    rereadSummariesAndTasks,
  };
}

export type NoteDetail = ReturnType<typeof useNoteDetail>;
