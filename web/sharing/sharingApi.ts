// The sharing side of the backend: the share of a note ("share-note"), the
// shared-note viewer ("get-shared-note"), the copy ("import-shared-note"),
// the name look-ups and the shares the user made or was invited to. The
// share, the viewer and the copy return `{ data, error }`; the look-ups
// return what they found, nothing when they fail. `sharingKeys` are the keys
// its reads are kept under.
import { functionFailure } from "../common/server/functionFailure";
import { DONE, failedWith, type Result, succeeded } from "../common/server/result";
import { type FunctionRequest, functionRequest } from "../shell/authorisedRequest";
import { getBackendClient } from "../shell/backendClient";

export const sharingKeys = {
  all: ["sharing"] as const,
  /** The note's share, made invite-only when it had none. */
  share: (noteId: string) => [...sharingKeys.all, "share", noteId] as const,
  recent: (userId: string) => [...sharingKeys.all, "recent", userId] as const,
  participants: (emails: readonly string[]) => [...sharingKeys.all, "participants", ...emails] as const,
  sharedWithMe: (email: string) => [...sharingKeys.all, "shared-with-me", email] as const,
  /** What a token shows depends on who asks: the user's id, or "" signed out. */
  sharedNote: (token: string, userId: string) => [...sharingKeys.all, "shared-note", token, userId] as const,
  displayName: (userId: string) => [...sharingKeys.all, "display-name", userId] as const,
  ownCopy: (userId: string, noteId: string) => [...sharingKeys.all, "own-copy", userId, noteId] as const,
};

export type AccessMode = "only_invited" | "anyone_with_link";

export interface Share {
  access_mode: AccessMode;
  invited_emails: string[];
  share_token: string | null;
}

export interface Participant {
  email: string;
  display_name: string | null;
  username: string | null;
}

/** One "share-note" request; it fails when it could not be made or was refused. */
async function shareNoteCall<T>(request: FunctionRequest): Promise<Result<T>> {
  try {
    const response = await functionRequest("share-note", "keyAndBearer", request);
    if (!response) return failedWith(new Error("Not authenticated"));
    if (!response.ok) {
      console.error("[share] share-note answered", response.status);
      return failedWith(new Error(`share-note answered ${response.status}`));
    }
    return succeeded((await response.json()) as T);
  } catch (error) {
    console.error("[share] share-note failed:", error);
    return failedWith(error);
  }
}

/** The note's share, null for none. */
async function fetchShare(noteId: string): Promise<Result<Share | null>> {
  const { data, error } = await shareNoteCall<{ share: Share | null }>({ method: "GET", query: { note_id: noteId } });
  return error ? failedWith(error) : succeeded(data.share);
}

/**
 * The note's share; a note without one gets an invite-only one (null when
 * that was refused). A failed look-up fails: making a share then would reset
 * an existing share's mode and link.
 */
export async function openShare(noteId: string): Promise<Share | null> {
  const { data: found, error } = await fetchShare(noteId);
  if (error) throw error;
  if (found) return found;
  const created = await saveShare({ note_id: noteId, access_mode: "only_invited" });
  return created.data?.share ?? null;
}

export function saveShare(request: {
  note_id: string;
  access_mode: AccessMode;
  emails?: string[];
  usernames?: string[];
}) {
  return shareNoteCall<{ share: Share; not_found_usernames?: string[] }>({ method: "POST", body: request });
}

export function removeInvitee(noteId: string, email: string) {
  return shareNoteCall<{ share: Share }>({ method: "DELETE", body: { note_id: noteId, email } });
}

/** Lower-cased, trimmed, without blanks and repeats. */
export const normalizedEmails = (emails: readonly string[]) => [
  ...new Set(emails.map((e) => e.trim().toLowerCase()).filter(Boolean)),
];

/** The accounts behind addresses; an empty list when the look-up fails. */
export async function shareParticipants(emails: readonly string[]): Promise<Participant[]> {
  const list = normalizedEmails(emails);
  if (list.length === 0) return [];
  const { data, error } = await getBackendClient().rpc("get_share_participants", { emails: list });
  if (error) {
    console.error("[share] get_share_participants failed:", error.message);
    return [];
  }
  return (data as Participant[] | null) ?? [];
}

/** Display names by user id; users without one are left out. */
export async function displayNames(userIds: readonly string[]): Promise<Map<string, string>> {
  const names = new Map<string, string>();
  const ids = [...new Set(userIds)];
  if (ids.length === 0) return names;
  const { data, error } = await getBackendClient().rpc("get_display_names", { user_ids: ids });
  if (error) {
    console.error("[share] get_display_names failed:", error.message);
    return names;
  }
  for (const row of (data as { user_id: string; display_name: string | null }[] | null) ?? []) {
    if (row.display_name?.trim()) names.set(row.user_id, row.display_name.trim());
  }
  return names;
}

const RECENT_LIMIT = 8;

/** The addresses the user shared with lately, newest first, at most 8, never the user's own. */
export async function recentContacts(userId: string, ownEmail: string | null): Promise<Participant[]> {
  const { data, error } = await getBackendClient()
    .from("note_shares")
    .select("invited_emails, updated_at")
    .eq("owner_id", userId)
    .order("updated_at", { ascending: false, nullsFirst: false })
    .limit(100);
  if (error) {
    console.error("[share] recent contacts failed:", error.message);
    return [];
  }
  const own = ownEmail?.trim().toLowerCase() ?? null;
  const emails: string[] = [];
  for (const row of (data as { invited_emails: string[] | null }[] | null) ?? []) {
    for (const address of row.invited_emails ?? []) {
      const email = address.trim().toLowerCase();
      if (!email || email === own || emails.includes(email)) continue;
      emails.push(email);
      if (emails.length === RECENT_LIMIT) break;
    }
    if (emails.length === RECENT_LIMIT) break;
  }
  const found = new Map((await shareParticipants(emails)).map((row) => [row.email.toLowerCase(), row]));
  return emails.map((email) => ({
    email,
    display_name: found.get(email)?.display_name ?? null,
    username: found.get(email)?.username ?? null,
  }));
}

export interface SharedWithMe {
  share_token: string;
  note_id: string;
  owner_id: string;
  created_at: string | null;
  title: string | null;
  owner_name: string | null;
}

/** The shares that invite this address, newest first, with their owners' display names. */
export async function sharedWithMe(email: string): Promise<SharedWithMe[]> {
  const { data, error } = await getBackendClient()
    .from("note_shares")
    .select("share_token, note_id, owner_id, created_at, notes(title)")
    .contains("invited_emails", [email.trim().toLowerCase()])
    .order("created_at", { ascending: false });
  if (error) {
    console.error("[share] shared notes failed:", error.message);
    return [];
  }
  type Row = Omit<SharedWithMe, "title" | "owner_name"> & { notes: { title: string | null } | null };
  const rows = (data as unknown as Row[] | null) ?? [];
  const names = await displayNames(rows.map((row) => row.owner_id));
  return rows.map(({ notes, ...row }) => ({
    ...row,
    title: notes?.title ?? null,
    owner_name: names.get(row.owner_id) ?? null,
  }));
}

export interface SharedSummary {
  id: string;
  title: string | null;
  content: string | null;
  summary_templates: { name?: string | null } | { name?: string | null }[] | null;
}

export interface SharedNotePayload {
  note: { id: string; title: string | null; created_at: string | null };
  summaries: SharedSummary[];
  owner: { id: string | null; display_name: string | null; email: string | null };
}

const ACCESS_RESTRICTED = "Access restricted. This note is only accessible to invited people.";

const refusal = (text: string) => failedWith(new Error(text));

/** The shared note of a token; a failure's message is the text the viewer shows instead. */
export async function loadSharedNote(shareToken: string): Promise<Result<SharedNotePayload>> {
  try {
    const response = await functionRequest("get-shared-note", "keyAndBearerIfSignedIn", {
      method: "GET",
      query: { token: shareToken },
    });
    const answer = (await response.json().catch(() => null)) as
      | (Partial<SharedNotePayload> & { access_denied?: boolean; error?: string })
      | null;
    if (answer?.access_denied) return refusal(ACCESS_RESTRICTED);
    if (!response.ok || !answer?.note) return refusal(answer?.error || "Failed to load note");
    return succeeded({
      note: answer.note,
      summaries: answer.summaries ?? [],
      owner: answer.owner ?? { id: null, display_name: null, email: null },
    });
  } catch (error) {
    console.error("[shared-note] load failed:", error);
    return refusal("Failed to load shared note");
  }
}

/** Whether the user already holds a copy of the note. */
export async function hasOwnCopy(userId: string, noteId: string): Promise<boolean> {
  const { data, error } = await getBackendClient()
    .from("notes")
    .select("id")
    .eq("user_id", userId)
    .eq("source_note_id", noteId)
    .limit(1);
  return !error && (data?.length ?? 0) > 0;
}

/** Copies the shared note into the user's notes; the error is the backend's message when it gave one. */
export async function importSharedNote(shareToken: string): Promise<Result<null>> {
  const { error } = await getBackendClient().functions.invoke("import-shared-note", { body: { token: shareToken } });
  return error ? failedWith(await functionFailure(error)) : DONE;
}
