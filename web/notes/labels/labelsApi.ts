// The one module that reads and writes "labels" and "note_labels", and the
// keys its reads are kept under in the server state's cache. Each
// method returns `{ data, error }`, the error as the backend reported it (a
// `BackendError` keeps its code), except the two counting methods, which
// return 0 or an empty map.

import { settle, throwIfFailed } from "../../common/server/result";
import type { LabelColorKey } from "../../common/ui/labelPalette";
import { getBackendClient, signedInUserId } from "../../shell/backendClient";

/** A row of "labels". "color" is stored as given; display it through `normalizeLabelColor`. */
export interface Label {
  id: string;
  user_id: string;
  name: string;
  color: string | null;
  position: number;
}

export const labelKeys = {
  all: ["labels"] as const,
  list: () => [...labelKeys.all, "list"] as const,
  ofNote: (noteId: string) => [...labelKeys.all, "note", noteId] as const,
};

const labels = () => getBackendClient().from("labels");
const noteLabels = () => getBackendClient().from("note_labels");

async function requireUser(): Promise<string> {
  const userId = await signedInUserId();
  if (!userId) throw new Error("Not authenticated");
  return userId;
}

function requireName(name: string): string {
  const trimmed = name.trim();
  if (!trimmed) throw new Error("Name required");
  return trimmed;
}

async function labelIdsOf(noteId: string): Promise<Set<string>> {
  const { data, error } = await noteLabels().select("label_id").eq("note_id", noteId);
  throwIfFailed(error);
  return new Set(((data ?? []) as { label_id: string }[]).map((row) => row.label_id));
}

/** Every label the user may see, by position, then name. */
async function readLabels(): Promise<Label[]> {
  const { data, error } = await labels()
    .select("*")
    .order("position", { ascending: true })
    .order("name", { ascending: true });
  throwIfFailed(error);
  return (data ?? []) as Label[];
}

export const labelsService = {
  /** Every label the user may see, by position, then name. */
  list() {
    return settle(readLabels);
  },

  /** A new label, placed last. */
  create(name: string, color: LabelColorKey) {
    return settle(async () => {
      const userId = await requireUser();
      const trimmed = requireName(name);
      const counted = await labels().select("id", { count: "exact", head: true }).eq("user_id", userId);
      throwIfFailed(counted.error);
      const { data, error } = await labels()
        .insert({ user_id: userId, name: trimmed, color, position: counted.count ?? 0 })
        .select("*")
        .single();
      throwIfFailed(error);
      return data as Label;
    });
  },

  update(id: string, name: string, color: LabelColorKey) {
    return settle(async () => {
      const { error } = await labels()
        .update({ name: requireName(name), color })
        .eq("id", id);
      throwIfFailed(error);
      return null;
    });
  },

  /** Deletes the label; the backend removes its links to notes. */
  remove(id: string) {
    return settle(async () => {
      const { error } = await labels().delete().eq("id", id);
      throwIfFailed(error);
      return null;
    });
  },

  /** Positions 0, 1, 2, … in the given order, written all at once; the replies are not checked. */
  reorder(ids: readonly string[]) {
    return settle(async () => {
      await Promise.all(ids.map((id, position) => labels().update({ position }).eq("id", id)));
      return null;
    });
  },

  /** The note's labels, in the list's order. */
  ofNote(noteId: string) {
    return settle(async () => {
      const ids = await labelIdsOf(noteId);
      return ids.size === 0 ? [] : (await readLabels()).filter((label) => ids.has(label.id));
    });
  },

  /** Makes the note's labels exactly this set: one insert of the missing links, one delete of the others. */
  applyLabels(noteId: string, wanted: ReadonlySet<string>) {
    return settle(async () => {
      const userId = await requireUser();
      const current = await labelIdsOf(noteId);
      const missing = [...wanted].filter((id) => !current.has(id));
      const extra = [...current].filter((id) => !wanted.has(id));
      if (missing.length > 0) {
        const { error } = await noteLabels().insert(
          missing.map((label_id) => ({ note_id: noteId, label_id, user_id: userId })),
        );
        throwIfFailed(error);
      }
      if (extra.length > 0) {
        const { error } = await noteLabels().delete().eq("note_id", noteId).in("label_id", extra);
        throwIfFailed(error);
      }
      return null;
    });
  },

  removeLabelFromNote(noteId: string, labelId: string) {
    return settle(async () => {
      const { error } = await noteLabels().delete().eq("note_id", noteId).eq("label_id", labelId);
      throwIfFailed(error);
      return null;
    });
  },

  /** How many notes carry the label; 0 when it cannot be counted. */
  async noteCount(labelId: string): Promise<number> {
    try {
      const { count, error } = await noteLabels()
        .select("label_id", { count: "exact", head: true })
        .eq("label_id", labelId);
      return error ? 0 : (count ?? 0);
    } catch {
      return 0;
    }
  },

  /** Notes per label; an empty map when they cannot be counted. */
  async noteCountsForLabels(labelIds: readonly string[]): Promise<Map<string, number>> {
    const counts = new Map<string, number>();
    if (labelIds.length === 0) return counts;
    try {
      const { data, error } = await noteLabels()
        .select("label_id")
        .in("label_id", [...labelIds]);
      if (error) return new Map();
      for (const { label_id } of (data ?? []) as { label_id: string }[])
        counts.set(label_id, (counts.get(label_id) ?? 0) + 1);
      return counts;
    } catch {
      return new Map();
    }
  },
};

/** The text a label dialog shows for a failed create or save. */
export function labelFailureMessage(error: unknown, fallback: string): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  const code = error instanceof Error && "code" in error ? String((error as { code: unknown }).code) : "";
  if (/duplicate/i.test(message) || message.includes("23505") || code === "23505")
    return "A label with that name already exists";
  return message || fallback;
}
