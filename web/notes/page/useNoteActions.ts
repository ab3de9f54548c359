// What the user starts on the note page: processing and retranscription,
// summaries generated from a template, edited and deleted, the note and its
// audio deleted; the steps that ask first go through one confirmation.
import { useCallback, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { getBackendClient } from "../../shell/backendClient";
import { deleteNote, deleteNoteAudio } from "../deleteNote";
import type { NoteDialog } from "./NoteDialogs";
import { readNote } from "./noteQueries";
import { processNote } from "./processNote";
import type { NoteRow, NoteStatus } from "./types";
import type { NoteDetail } from "./useNoteDetail";

/** Retranscription needs the note's one recording, still stored, and no processing under way. */
export function canRetranscribe(note: Pick<NoteRow, "status" | "audio_file_ids" | "audio_files">): boolean {
  return (
    note.status !== "processing" &&
    (note.audio_file_ids?.length ?? 0) <= 1 &&
    note.audio_files !== null &&
    !note.audio_files.audio_deleted
  );
}

export function useNoteActions(detail: NoteDetail) {
  const navigate = useNavigate();
  const { note, setNote, summaries, setSummaries, setSelectedSummaryId, setGeneratingTemplateId, rereadSummaries } =
    detail;
  const [dialog, setDialog] = useState<NoteDialog | null>(null);
  const [processing, setProcessing] = useState(false);
  const running = useRef(false);
  const [savingSummary, setSavingSummary] = useState(false);

  const showStatus = useCallback((status: NoteStatus) => setNote((n) => (n ? { ...n, status } : n)), [setNote]);
  /** Back to the fallback status, unless a realtime update moved the note on meanwhile. */
  const fallBackFromProcessing = useCallback(
    (status: NoteStatus) => setNote((n) => (n && n.status === "processing" ? { ...n, status } : n)),
    [setNote],
  );

  const start = useCallback(
    async (force: boolean) => {
      if (!note || running.current) return;
      running.current = true;
      setProcessing(true);
      showStatus("processing");
      const { error } = await processNote(note.id, force);
      if (error) {
        console.error(force ? "[note] retranscribe failed:" : "[note] processing failed:", error);
        fallBackFromProcessing(force ? "ready" : "pending");
      }
      running.current = false;
      setProcessing(false);
    },
    [note, showStatus, fallBackFromProcessing],
  );

  const generateSummary = useCallback(
    async (templateId: string) => {
      if (!note) return;
      const first = summaries.length === 0;
      setGeneratingTemplateId(templateId);
      const client = getBackendClient();
      if (first) {
        showStatus("processing");
        const { error } = await client
          .from("notes")
          .update({ status: "processing", updated_at: new Date().toISOString() })
          .eq("id", note.id);
        if (error) console.error("Failed to generate summary:", error);
      }
      try {
        const { error } = await client.functions.invoke("generate-summary", { body: { noteId: note.id, templateId } });
        if (error) console.error("Failed to generate summary:", error);
        const rows = await rereadSummaries();
        const made = rows?.find((s) => s.template_id === templateId);
        if (made) setSelectedSummaryId(made.id);
        if (first) showStatus("ready");
      } catch (error) {
        console.error("Failed to generate summary:", error);
        if (first) showStatus("ready");
      } finally {
        setGeneratingTemplateId(null);
      }
    },
    [note, summaries.length, setGeneratingTemplateId, showStatus, rereadSummaries, setSelectedSummaryId],
  );

  const saveSummary = useCallback(
    async (summaryId: string, title: string, content: string, close: () => void) => {
      setSavingSummary(true);
      const values = { title: title.trim(), content: content.trim() };
      try {
        const { error } = await getBackendClient().from("note_summaries").update(values).eq("id", summaryId);
        if (error) console.error("[note] summary update failed:", error);
        else setSummaries((list) => list.map((s) => (s.id === summaryId ? { ...s, ...values } : s)));
      } catch (error) {
        console.error("[note] summary update failed:", error);
      } finally {
        setSavingSummary(false);
        close();
      }
    },
    [setSummaries],
  );

  const deleteSummary = (summaryId: string) => {
    const remaining = summaries.filter((s) => s.id !== summaryId);
    setSummaries(remaining);
    if (detail.selectedSummaryId === summaryId) setSelectedSummaryId(remaining[0]?.id ?? null);
    void getBackendClient()
      .from("note_summaries")
      .delete()
      .eq("id", summaryId)
      .then(({ error }) => error && console.error("[note] summary delete failed:", error));
  };

  /** Does what the open confirmation asks; the deletions close it once they are done. */
  const confirm = async () => {
    const open = dialog;
    if (!open || !note) return;
    if (open.kind === "retranscribe") {
      setDialog(null);
      void start(true);
    } else if (open.kind === "delete-summary") {
      setDialog(null);
      deleteSummary(open.summary.id);
    } else if (open.kind === "delete-note") {
      const { error } = await deleteNote(note.id);
      setDialog(null);
      if (!error) navigate("/");
    } else if (open.kind === "delete-audio") {
      const { error } = await deleteNoteAudio(note.id);
      if (error) console.error("Failed to delete audio:", error);
      else {
        // The note may now name other records of its recordings: read it again.
        const { data: changed } = await readNote(note.id);
        setNote(
          (n) => changed ?? (n?.audio_files ? { ...n, audio_files: { ...n.audio_files, audio_deleted: true } } : n),
        );
      }
      setDialog(null);
    }
  };

  return {
    dialog,
    ask: setDialog,
    confirm: () => void confirm(),
    cancel: () => setDialog(null),
    processing,
    process: () => void start(false),
    generateSummary: (templateId: string) => void generateSummary(templateId),
    savingSummary,
    saveSummary,
  };
}
