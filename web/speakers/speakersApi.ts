// The one module that reads and writes "speaker_profiles", and the keys its
// reads are kept under. The backend's row rules keep the rows to the signed-in
// user's, so no query filters by user. Each method returns `{ data, error }`.
import { type Result, settle, throwIfFailed } from "../common/server/result";
import { getBackendClient } from "../shell/backendClient";

export interface SpeakerProfile {
  id: string;
  display_name: string;
  is_active: boolean;
  is_primary: boolean;
  match_count: number | null;
  created_at: string;
  updated_at: string;
}

const COLUMNS = "id, display_name, is_active, is_primary, match_count, created_at, updated_at";

const profiles = () => getBackendClient().from("speaker_profiles");

export const speakerKeys = {
  all: ["speakers"] as const,
  list: () => [...speakerKeys.all, "list"] as const,
};

export const speakerProfilesService = {
  /** The active profiles: the user's own voice first, then the most recognised, then by name. */
  list(): Promise<Result<SpeakerProfile[]>> {
    return settle(async () => {
      const { data, error } = await profiles()
        .select(COLUMNS)
        .eq("is_active", true)
        .order("display_name", { ascending: true });
      throwIfFailed(error);
      return inListOrder((data ?? []) as SpeakerProfile[]);
    });
  },

  /** Makes this profile the user's voice, or, when it already is, leaves the user with none. */
  markAsMe(id: string, wasPrimary: boolean): Promise<Result<null>> {
    return settle(async () => {
      if (wasPrimary) {
        const { error } = await profiles().update({ is_primary: false }).eq("id", id);
        throwIfFailed(error);
        return null;
      }
      // The other primary goes first: at most one active profile may be primary.
      const cleared = await profiles().update({ is_primary: false }).eq("is_primary", true).neq("id", id);
      throwIfFailed(cleared.error);
      const { error } = await profiles().update({ is_primary: true }).eq("id", id);
      throwIfFailed(error);
      return null;
    });
  },

  rename(id: string, name: string): Promise<Result<null>> {
    return settle(async () => {
      const { error } = await profiles().update({ display_name: name }).eq("id", id);
      throwIfFailed(error);
      return null;
    });
  },

  /** Deactivates the profile; the row stays, so notes keep their speaker labels. */
  remove(id: string): Promise<Result<null>> {
    return settle(async () => {
      const { error } = await profiles().update({ is_active: false, is_primary: false }).eq("id", id);
      throwIfFailed(error);
      return null;
    });
  },
};

/**
 * The user's own voice first, then by recognitions, a missing count as 0 (the
 * backend cannot order it so); the sort is stable, so the backend's name order
 * stays within equal counts.
 */
function inListOrder(list: SpeakerProfile[]): SpeakerProfile[] {
  return [...list].sort(
    (a, b) => Number(b.is_primary) - Number(a.is_primary) || (b.match_count ?? 0) - (a.match_count ?? 0),
  );
}
