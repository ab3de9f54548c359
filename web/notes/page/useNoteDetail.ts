// One note with its summaries, tasks, markers and the user's templates: read
// once, and kept current through three realtime channels. The page makes a
// fresh one for each note it opens. A note that could not be read (no reply)
// is read again on the retry, when the connection comes back and when the
// window regains focus.
import { useCallback, useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { subscribeToTables } from "../../common/server/realtimeChannel";
import { useLatest } from "../../common/ui/useLatest";
import { signedInUserId } from "../../shell/backendClient";
import { loadTemplatePrefs, loadTemplates } from "../templates/templatesApi";
import type { SummaryTemplate } from "../templates/types";
import { useTemplatePrefs } from "../templates/useTemplatePrefs";
import { resolveMarkerImages } from "../transcript/noteAudio";
import type { Marker } from "../transcript/transcript";
import { readMarkers, readNote, readSummaries, readTasks } from "./noteQueries";
import type { NoteRow, SummaryRow, TaskRow } from "./types";

export function useNoteDetail(id: string) {
  const navigate = useNavigate();
  const [note, setNote] = useState<NoteRow | null>(null);
  const [loading, setLoading] = useState(true);
  const [missing, setMissing] = useState(false);
  const [unreadable, setUnreadable] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const [summaries, setSummaries] = useState<SummaryRow[]>([]);
  const [selectedSummaryId, setSelectedSummaryId] = useState<string | null>(null);
  const [tasks, setTasks] = useState<TaskRow[]>([]);
  const [markers, setMarkers] = useState<Marker[]>([]);
  const [templates, setTemplates] = useState<SummaryTemplate[]>([]);
  const [userId, setUserId] = useState<string | null>(null);
  const [generatingTemplateId, setGeneratingTemplateId] = useState<string | null>(null);
  const templatePrefs = useTemplatePrefs(userId);
  const { setPrefs } = templatePrefs;
  // Replies for an id the page no longer shows are dropped.
  const shownId = useLatest(id);

  const keepSummaries = useCallback(
    (rows: SummaryRow[], forId: string) => {
      if (shownId.current !== forId) return;
      setSummaries(rows);
      setSelectedSummaryId((selected) => selected ?? rows[0]?.id ?? null);
    },
    [shownId],
  );

  const rereadSummaries = useCallback(async (): Promise<SummaryRow[] | null> => {
    const forId = id;
    const { data: rows } = await readSummaries(forId);
    if (rows) keepSummaries(rows, forId);
    return rows;
  }, [id, keepSummaries]);

  const rereadTasks = useCallback(async () => {
    const forId = id;
    const { data: rows } = await readTasks(forId);
    if (rows && shownId.current === forId) setTasks(rows);
  }, [id, shownId]);

  const rereadSummariesAndTasks = useCallback(
    () => Promise.all([rereadSummaries(), rereadTasks()]),
    [rereadSummaries, rereadTasks],
  );

  // Loading.
  useEffect(() => {
    let live = true;
    const failed = (error: unknown) => {
      console.error("[note] loading failed:", error);
      if (!live) return;
      setUnreadable(true);
      setLoading(false);
    };
    (async () => {
      const [read, summaryRead, taskRead, markerRows] = await Promise.all([
        readNote(id),
        readSummaries(id),
        readTasks(id),
        readMarkers(id),
      ]);
      if (read.error) return failed(read.error);
      if (!live) return;
      const row = read.data;
      const summaryRows = summaryRead.data;
      const taskRows = taskRead.data;
      if (!row) {
        setMissing(true);
        setLoading(false);
        return;
      }
      const user = await signedInUserId();
      if (!live) return;
      if (user && row.user_id !== user) {
        navigate("/", { replace: true });
        return;
      }
      setNote(row);
      setUserId(user);
      setSummaries(summaryRows ?? []);
      setSelectedSummaryId(summaryRows?.[0]?.id ?? null);
      setTasks(taskRows ?? []);
      const resolved = await resolveMarkerImages(markerRows);
      if (!live) return;
      setMarkers(resolved);
      if (user) {
        const [templateRows, prefs] = await Promise.all([loadTemplates(user), loadTemplatePrefs(user)]);
        if (!live) return;
        if (templateRows.data) setTemplates(templateRows.data);
        if (prefs.data) setPrefs(prefs.data);
      }
      setLoading(false);
    })().catch(failed);
    return () => {
      live = false;
    };
  }, [id, navigate, setPrefs, attempt]);

  const retry = useCallback(() => {
    setUnreadable(false);
    setAttempt((n) => n + 1);
  }, []);
  useEffect(() => {
    if (!unreadable) return;
    window.addEventListener("online", retry);
    window.addEventListener("focus", retry);
    return () => {
      window.removeEventListener("online", retry);
      window.removeEventListener("focus", retry);
    };
  }, [unreadable, retry]);

  // Realtime.
  useEffect(() => {
    const leave = [
      subscribeToTables(`note-${id}`, [
        {
          table: "notes",
          event: "UPDATE",
          filter: `id=eq.${id}`,
          onChange: (payload) => {
            const next = payload.new as Partial<NoteRow>;
            setNote((kept) => (kept ? { ...kept, ...next, audio_files: kept.audio_files } : kept));
            if (next.status === "ready") void rereadSummariesAndTasks();
          },
        },
      ]),
      subscribeToTables(`summaries-${id}`, [
        {
          table: "note_summaries",
          filter: `note_id=eq.${id}`,
          onChange: () => {
            void rereadSummaries();
            setGeneratingTemplateId(null);
          },
        },
      ]),
      subscribeToTables(`tasks-${id}`, [
        { table: "tasks", filter: `note_id=eq.${id}`, onChange: () => void rereadTasks() },
      ]),
    ];
    return () => {
      for (const stop of leave) stop();
    };
  }, [id, rereadSummaries, rereadTasks, rereadSummariesAndTasks]);

  return {
    note,
    setNote,
    loading,
    missing,
    unreadable,
    retry,
    userId,
    summaries,
    setSummaries,
    selectedSummaryId,
    setSelectedSummaryId,
    tasks,
    setTasks,
    markers,
    templates,
    setTemplates,
    templatePrefs,
    generatingTemplateId,
    setGeneratingTemplateId,
    rereadSummaries,
    rereadSummariesAndTasks,
  };
}

export type NoteDetail = ReturnType<typeof useNoteDetail>;
