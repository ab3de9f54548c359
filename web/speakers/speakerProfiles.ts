// The pure list changes the speaker profiles screen applies before a write
// completes, and the texts of a profile's row.
import type { Result } from "../common/server/result";
import type { SpeakerProfile } from "./speakersApi";

/** The list after a click on a profile: it alone is primary, or none is when it was. */
export function withMarkedAsMe(list: readonly SpeakerProfile[], id: string): SpeakerProfile[] {
  const wasPrimary = list.some((p) => p.id === id && p.is_primary);
  return list.map((p) => ({ ...p, is_primary: !wasPrimary && p.id === id }));
}

export function withRenamed(list: readonly SpeakerProfile[], id: string, name: string): SpeakerProfile[] {
  return list.map((p) => (p.id === id ? { ...p, display_name: name } : p));
}

export function withRemoved(list: readonly SpeakerProfile[], id: string): SpeakerProfile[] {
  return list.filter((p) => p.id !== id);
}

/**
 * Shows `next` at once and runs `write`; on failure puts `before` back and
 * reports `failure`. Returns whether the write succeeded.
 */
export async function applyOptimistic(
  before: SpeakerProfile[],
  next: SpeakerProfile[],
  write: () => Promise<Result<null>>,
  show: (list: SpeakerProfile[]) => void,
  fail: (message: string) => void,
  failure: string,
): Promise<boolean> {
  show(next);
  const { error } = await write();
  if (!error) return true;
  show(before);
  fail(failure);
  return false;
}

export function profileSubtitle(profile: Pick<SpeakerProfile, "is_primary" | "match_count">): string {
  if (profile.is_primary) return "This is you";
  const count = profile.match_count ?? 0;
  if (count === 0) return "Recognised voice";
  return count === 1 ? "Recognised in 1 recording" : `Recognised in ${count} recordings`;
}

export function profileInitials(name: string): string {
  const words = name.split(" ").filter((word) => word !== "");
  if (words.length === 0) return "·";
  return words
    .slice(0, 2)
    .map((word) => (Array.from(word)[0] ?? "").toUpperCase())
    .join("");
}
