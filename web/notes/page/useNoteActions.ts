// What the user starts on the note page: processing and retranscription,
// summaries generated from a template, edited and deleted.
import { useCallback, useRef, useState } from "react";
import { getBackendClient } from "../../shell/backendClient";
import { processNote } from "./processNote";
import type { NoteStatus } from "./types";
import type { NoteDetail } from "./useNoteDetail";

export function useNoteActions(detail: NoteDetail) {
  const { note, setNote, summaries, setSummaries, setSelectedSummaryId, setGeneratingTemplateId, rereadSummaries } =
    detail;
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

  const deleteSummary = useCallback(
    (summaryId: string, selectedId: string | null) => {
      const remaining = summaries.filter((s) => s.id !== summaryId);
      setSummaries(remaining);
      if (selectedId === summaryId) setSelectedSummaryId(remaining[0]?.id ?? null);
      void getBackendClient()
        .from("note_summaries")
        .delete()
        .eq("id", summaryId)
        .then(({ error }) => error && console.error("[note] summary delete failed:", error));
    },
    [summaries, setSummaries, setSelectedSummaryId],
  );

  return {
    processing,
    process: () => void start(false),
    retranscribe: () => void start(true),
    generateSummary: (templateId: string) => void generateSummary(templateId),
    savingSummary,
    saveSummary,
    deleteSummary,
  };
}
