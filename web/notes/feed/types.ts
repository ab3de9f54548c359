// The records of the notes feed.
import type { Label } from "../labels/labelsApi";

export type ViewMode = "active" | "archived";
export type StatusFilter = "uploading" | "processing" | "uploadFailed" | "serverFailed";

/** A "notes" row as the feed shows it: every column, its audio file and the two mapped links. */
export interface FeedNote {
  id: string;
  user_id: string;
  title: string | null;
  status: string;
  recorded_at: string | null;
  created_at: string | null;
  archived_at: string | null;
  audio_file_id: string | null;
  audio_file_ids: string[] | null;
  audio_files: { id: string; duration_sec: number | null } | null;
  /** Title of the first linked calendar event. */
  linked_event_title: string | null;
  labels: Label[];
  [column: string]: unknown;
}

export interface TaskCount {
  done: number;
  total: number;
}
