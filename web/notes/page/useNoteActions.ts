// What the user starts on the note page: processing and retranscription,
// summaries generated from a template, edited and deleted, the note and its
// audio deleted; the steps that ask first go through one confirmation.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useCallback, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { deleteNote, deleteNoteAudio } from "../notesApi";
import type { NoteDialog } from "./NoteDialogs";
import {
  markProcessing,
  noteKeys,
  processNote,
  generateSummary as sendGenerate,
  deleteSummary as sendSummaryDelete,
  updateSummary,
} from "./noteApi";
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
  const client = useQueryClient();
  const { note, setNote, summaries, setSummaries, setSelectedSummaryId, setGeneratingTemplateId, rereadSummaries } =
    detail;
  const [dialog, setDialog] = useState<NoteDialog | null>(null);
  const running = useRef(false);

  const showStatus = useCallback((status: NoteStatus) => setNote((n) => (n ? { ...n, status } : n)), [setNote]);
  /** Back to the fallback status, unless a realtime update moved the note on meanwhile. */
  const fallBackFromProcessing = useCallback(
    (status: NoteStatus) => setNote((n) => (n && n.status === "processing" ? { ...n, status } : n)),
    [setNote],
  );

  const processing = useMutation({
    mutationFn: ({ noteId, force }: { noteId: string; force: boolean }) => processNote(noteId, force),
    onMutate: () => showStatus("processing"),
    onSuccess: ({ error }, { noteId, force }) => {
      if (!error) return client.invalidateQueries({ queryKey: noteKeys.row(noteId) });
      console.error(force ? "[note] retranscribe failed:" : "[note] processing failed:", error);
      fallBackFromProcessing(force ? "ready" : "pending");
    },
    onSettled: () => {
      running.current = false;
    },
  });
  // One run at a time, even for a second click before the page has drawn the first.
  const start = (force: boolean) => {
    if (!note || running.current) return;
    running.current = true;
    processing.mutate({ noteId: note.id, force });
  };

  const generation = useMutation({
    mutationFn: async ({ noteId, templateId, first }: { noteId: string; templateId: string; first: boolean }) => {
      setGeneratingTemplateId(templateId);
      try {
        if (first) {
          showStatus("processing");
          const { error } = await markProcessing(noteId);
          if (error) console.error("Failed to generate summary:", error);
        }
        const { error } = await sendGenerate(noteId, templateId);
        if (error) console.error("Failed to generate summary:", error);
        const rows = await rereadSummaries();
        const made = rows?.find((s) => s.template_id === templateId);
        if (made) setSelectedSummaryId(made.id);
      } catch (error) {
        console.error("Failed to generate summary:", error);
      } finally {
        if (first) showStatus("ready");
        setGeneratingTemplateId(null);
      }
    },
  });

  const summaryEdit = useMutation({
    mutationFn: async ({ summaryId, values }: { summaryId: string; values: { title: string; content: string } }) => {
      const { error } = await updateSummary(summaryId, values);
      if (error) throw error;
    },
    onSuccess: (_done, { summaryId, values }) =>
      setSummaries((list) => list.map((s) => (s.id === summaryId ? { ...s, ...values } : s))),
    onError: (error) => console.error("[note] summary update failed:", error),
  });

  const saveSummary = async (summaryId: string, title: string, content: string, close: () => void) => {
    const values = { title: title.trim(), content: content.trim() };
    await summaryEdit.mutateAsync({ summaryId, values }).catch(() => undefined);
    close();
  };

  const summaryDelete = useMutation({
    mutationFn: async (summaryId: string) => {
      const { error } = await sendSummaryDelete(summaryId);
      if (error) console.error("[note] summary delete failed:", error);
    },
    // A failed delete shows the summary again.
    onSettled: () => note && client.invalidateQueries({ queryKey: noteKeys.summaries(note.id) }),
  });

  const deleteSummary = (summaryId: string) => {
    const remaining = summaries.filter((s) => s.id !== summaryId);
    if (note) void client.cancelQueries({ queryKey: noteKeys.summaries(note.id) });
    setSummaries(() => remaining);
    if (detail.selectedSummaryId === summaryId) setSelectedSummaryId(remaining[0]?.id ?? null);
    summaryDelete.mutate(summaryId);
  };

  const noteDelete = useMutation({ mutationFn: deleteNote });
  const audioDelete = useMutation({ mutationFn: deleteNoteAudio });

  /** Does what the open confirmation asks; the deletions close it once they are done. */
  const confirm = async () => {
    const open = dialog;
    if (!open || !note) return;
    if (open.kind === "retranscribe") {
      setDialog(null);
      start(true);
    } else if (open.kind === "delete-summary") {
      setDialog(null);
      deleteSummary(open.summary.id);
    } else if (open.kind === "delete-note") {
      const { error } = await noteDelete.mutateAsync(note.id);
      setDialog(null);
      if (!error) navigate("/");
    } else if (open.kind === "delete-audio") {
      const { error } = await audioDelete.mutateAsync(note.id);
      if (error) console.error("Failed to delete audio:", error);
      else {
        // The note may now name other records of its recordings: it is read again, and until then shows none.
        setNote((n) => (n?.audio_files ? { ...n, audio_files: { ...n.audio_files, audio_deleted: true } } : n));
        await client.invalidateQueries({ queryKey: noteKeys.row(note.id) });
      }
      setDialog(null);
    }
  };

  return {
    dialog,
    ask: setDialog,
    confirm: () => void confirm(),
    cancel: () => setDialog(null),
    processing: processing.isPending,
    process: () => start(false),
    generateSummary: (templateId: string) => {
      if (note) generation.mutate({ noteId: note.id, templateId, first: summaries.length === 0 });
    },
    savingSummary: summaryEdit.isPending,
    saveSummary,
  };
}
