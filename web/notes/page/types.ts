// The rows the note page reads.
import type { AudioFileRow } from "../transcript/transcriptApi";

export type NoteStatus = "pending" | "processing" | "ready" | "failed";

export interface NoteRow {
  id: string;
  user_id: string;
  title: string | null;
  status: NoteStatus;
  transcript: string | null;
  transcript_json: unknown;
  speaker_labels: unknown;
  audio_file_ids: string[] | null;
  source_note_id: string | null;
  updated_at: string;
  /** The note's main recording, embedded. */
  audio_files: AudioFileRow | null;
}

export interface SummaryRow {
  id: string;
  note_id: string;
  template_id: string | null;
  title: string | null;
  content: string | null;
  created_at: string;
  summary_templates: { id: string; name: string } | null;
}

export interface TaskRow {
  id: string;
  note_id: string;
  status: "pending" | "triggered" | "completed" | "dismissed";
  completed_at: string | null;
  time_to_trigger: string | null;
  [column: string]: unknown;
}
