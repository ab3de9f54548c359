// What the feed shows of its notes and queued recordings: the date, label and
// status filters, the day groups and the status counts.

import { type CustomDays, type DateFilter, dateWindow, groupByLocalDay, inWindow } from "../../common/text/dateWindows";
import type { PendingRecording } from "../../recording";
import type { LabelMatch } from "../labels/LabelFilter";
import type { FeedNote, StatusFilter } from "./types";

export interface FeedFilters {
  search: string;
  date: DateFilter;
  custom: CustomDays;
  labels: ReadonlySet<string>;
  labelMode: LabelMatch;
  status: StatusFilter | null;
}

export const NO_FILTERS: FeedFilters = {
  search: "",
  date: "all",
  custom: { start: null, end: null },
  labels: new Set(),
  labelMode: "and",
  status: null,
};

// Each note's moment, read once: the notes are grouped and filtered again
// for every page the feed grows by, and an edited note is a new record.
const moments = new WeakMap<object, Date | null>();

/** The moment a note is filed under: when it was recorded, else when it was created. */
function noteMoment(note: Pick<FeedNote, "recorded_at" | "created_at">): Date | null {
  let moment = moments.get(note);
  if (moment === undefined) {
    const text = note.recorded_at ?? note.created_at;
    const read = text ? new Date(text) : null;
    moment = read && !Number.isNaN(read.getTime()) ? read : null;
    moments.set(note, moment);
  }
  return moment;
}

export function filtersActive(filters: FeedFilters): boolean {
  return filters.search.trim() !== "" || filters.date !== "all" || filters.labels.size > 0 || filters.status !== null;
}

export function filterNotes(notes: readonly FeedNote[], filters: FeedFilters, now = new Date()): FeedNote[] {
  const window = dateWindow(filters.date, filters.custom, now);
  const wanted = [...filters.labels];
  return notes.filter((note) => {
    if (window) {
      const moment = noteMoment(note);
      if (!moment || !inWindow(moment, window)) return false;
    }
    if (wanted.length > 0) {
      const carried = new Set(note.labels.map((label) => label.id));
      const pass =
        filters.labelMode === "and" ? wanted.every((id) => carried.has(id)) : wanted.some((id) => carried.has(id));
      if (!pass) return false;
    }
    switch (filters.status) {
      case "processing":
        return note.status === "processing";
      case "serverFailed":
        return note.status === "failed";
      case "uploading":
      case "uploadFailed":
        return false;
      default:
        return true;
    }
  });
}

export interface DayGroup {
  key: string;
  title: string;
  notes: FeedNote[];
}

/** Notes by local calendar day, newest day first, in list order within a day. */
export function groupByDay(notes: readonly FeedNote[], now = new Date(), locale?: string): DayGroup[] {
  return groupByLocalDay(notes, noteMoment, now, locale).map(({ key, title, items }) => ({ key, title, notes: items }));
}
/** Whether a run of the queued recording is under way. */
export type UploadingTest = (entry: PendingRecording) => boolean;

/** A queued recording counts as failed by its stored status, unless a run of it is under way again. */
const uploadFailed = (entry: PendingRecording, uploading: UploadingTest) =>
  entry.status === "failed" && !uploading(entry);

/** The queued recordings shown under the status filter. */
export function pendingShown(
  entries: readonly PendingRecording[],
  status: StatusFilter | null,
  uploading: UploadingTest = () => false,
): PendingRecording[] {
  if (status === null) return [...entries];
  if (status === "uploadFailed") return entries.filter((entry) => uploadFailed(entry, uploading));
  if (status === "uploading") return entries.filter((entry) => !uploadFailed(entry, uploading));
  return [];
}

export const STATUS_CHIPS: ReadonlyArray<{ key: StatusFilter; label: string; color: string }> = [
  { key: "uploading", label: "Uploading", color: "#F59E0B" },
  { key: "processing", label: "Processing", color: "#3B82F6" },
  { key: "uploadFailed", label: "Upload failed", color: "#EF4444" },
  { key: "serverFailed", label: "Failed", color: "#EF4444" },
];

export function statusCounts(
  notes: readonly FeedNote[],
  entries: readonly PendingRecording[],
  uploading: UploadingTest = () => false,
): Record<StatusFilter, number> {
  const failed = entries.filter((entry) => uploadFailed(entry, uploading)).length;
  return {
    uploading: entries.length - failed,
    processing: notes.filter((note) => note.status === "processing").length,
    uploadFailed: failed,
    serverFailed: notes.filter((note) => note.status === "failed").length,
  };
}

const MERGE_MIN = 2;
const MERGE_MAX = 10;

/** 2 to 10 selected, every one of them loaded and ready. */
export function canMerge(selected: ReadonlySet<string>, loaded: readonly FeedNote[]): boolean {
  if (selected.size < MERGE_MIN || selected.size > MERGE_MAX) return false;
  const byId = new Map(loaded.map((note) => [note.id, note]));
  return [...selected].every((id) => byId.get(id)?.status === "ready");
}

/** Oldest first, by recorded time, else creation time, else the epoch. */
export function mergeOrder(notes: readonly FeedNote[]): string[] {
  const at = (note: FeedNote) => noteMoment(note)?.getTime() ?? 0;
  return [...notes].sort((a, b) => at(a) - at(b)).map((note) => note.id);
}
