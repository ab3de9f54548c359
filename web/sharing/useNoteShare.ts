// The share dialog's state for one note: its share and access mode, the
// invitees being typed, the names behind addresses and the recent contacts.
// Failed requests change nothing and show nothing; only user names without
// an account, and addresses that cannot be sent, are reported.
import { useCallback, useEffect, useRef, useState } from "react";
import { useAuth } from "../common/session/AuthProvider";
import type { KnownPerson } from "./people";
import {
  type AccessMode,
  fetchShare,
  normalizedEmails,
  type Participant,
  recentContacts,
  removeInvitee,
  type Share,
  saveShare,
  shareParticipants,
} from "./shareApi";
import { addTokens, chipText, type Invitee, inviteeLists, pendingAfterShare } from "./shareTokens";

export function useNoteShare(noteId: string) {
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const ownerEmail = user?.email?.trim().toLowerCase() ?? null;

  const [share, setShare] = useState<Share | null>(null);
  const [mode, setMode] = useState<AccessMode>("only_invited");
  const [loading, setLoading] = useState(true);
  const [sharing, setSharing] = useState(false);
  const [known, setKnown] = useState<ReadonlyMap<string, KnownPerson>>(new Map());
  const [recent, setRecent] = useState<Participant[]>([]);
  const [pending, setPending] = useState<Invitee[]>([]);
  const [text, setText] = useState("");
  /** Tokens refused as typed: the line saying why stays until the next addition or share. */
  const [refused, setRefused] = useState<string | null>(null);
  /** User names the last share found no account for; each is named while its chip stays. */
  const [missing, setMissing] = useState<readonly string[]>([]);
  const alive = useRef(true);

  const resolve = useCallback(async (emails: readonly string[]) => {
    if (normalizedEmails(emails).length === 0) return;
    const rows = await shareParticipants(emails);
    if (!alive.current || rows.length === 0) return;
    setKnown((map) => {
      const next = new Map(map);
      for (const row of rows)
        next.set(row.email.toLowerCase(), { displayName: row.display_name, username: row.username });
      return next;
    });
  }, []);

  const reloadRecent = useCallback(async () => {
    if (!userId) return;
    const contacts = await recentContacts(userId, ownerEmail);
    if (alive.current) setRecent(contacts);
  }, [userId, ownerEmail]);

  const take = useCallback(
    (next: Share) => {
      setShare(next);
      setMode(next.access_mode);
      void resolve(next.invited_emails);
    },
    [resolve],
  );

  useEffect(() => {
    alive.current = true;
    let current = true;
    if (ownerEmail) void resolve([ownerEmail]);
    if (!userId) return;
    void reloadRecent();
    void (async () => {
      const { data: found, error } = await fetchShare(noteId);
      if (!current) return;
      if (found) take(found);
      // A note without a share gets an invite-only one; a failed look-up
      // must not, as that would reset an existing share's mode and link.
      else if (!error) {
        const created = await saveShare({ note_id: noteId, access_mode: "only_invited" });
        if (current && created.data?.share) take(created.data.share);
      }
      if (current) setLoading(false);
    })();
    return () => {
      current = false;
      alive.current = false;
    };
  }, [noteId, userId, ownerEmail, resolve, reloadRecent, take]);

  /** Adds tokens; refused ones stay in the field with a line saying why. */
  const addTexts = useCallback(
    (texts: readonly string[]) => {
      const { pending: next, invalid } = addTokens(pending, texts);
      setPending(next);
      setText(invalid.join(" "));
      setRefused(invalid.length ? `Not a valid e-mail address or user name: ${invalid.join(", ")}` : null);
      setMissing([]);
    },
    [pending],
  );

  const stillMissing = missing.filter((name) =>
    pending.some((item) => item.kind === "username" && item.value === name),
  );
  const error =
    refused ??
    (stillMissing.length === 0
      ? null
      : `No Nemba account found for ${stillMissing.map((name) => chipText({ kind: "username", value: name })).join(", ")}.`);

  const invited = share?.invited_emails ?? [];
  const isTaken = (email: string) =>
    email === ownerEmail ||
    invited.includes(email) ||
    pending.some((item) => item.kind === "email" && item.value === email);

  const submit = useCallback(async () => {
    if (sharing || (pending.length === 0 && !share)) return;
    setSharing(true);
    const sent = pending;
    const sentText = text;
    const { data: answer } = await saveShare({ note_id: noteId, access_mode: mode, ...inviteeLists(sent) });
    if (!alive.current) return;
    setSharing(false);
    if (!answer?.share) return;
    take(answer.share);
    void reloadRecent();
    const missing = answer.not_found_usernames ?? [];
    // What was typed or added while the request ran was not shared: it stays.
    setText((now) => (now === sentText ? "" : now));
    setPending((list) => pendingAfterShare(list, sent, missing));
    setRefused(null);
    setMissing(missing);
  }, [sharing, pending, text, share, noteId, mode, take, reloadRecent]);

  const remove = useCallback(
    async (email: string) => {
      const { data: answer } = await removeInvitee(noteId, email);
      if (!alive.current || !answer?.share) return;
      take(answer.share);
      void reloadRecent();
    },
    [noteId, take, reloadRecent],
  );

  const chooseMode = useCallback(
    async (next: AccessMode) => {
      setMode(next);
      if (!share) return;
      const { data: answer } = await saveShare({ note_id: noteId, access_mode: next });
      if (!alive.current) return;
      // A refused change leaves the share, and the mode shown, as they were.
      if (answer?.share) take(answer.share);
      else setMode(share.access_mode);
    },
    [share, noteId, take],
  );

  return {
    ownerEmail,
    share,
    invited,
    mode,
    // Without a session there is nothing to load: the dialog shows empty.
    loading: userId ? loading : false,
    sharing,
    known,
    recent: recent.filter((contact) => !isTaken(contact.email)),
    pending,
    text,
    error,
    setText,
    addTexts,
    unpend: (item: Invitee) => setPending((list) => list.filter((other) => other !== item)),
    popPending: () => setPending((list) => list.slice(0, -1)),
    addEmails: (emails: readonly string[]) => addTexts(normalizedEmails(emails).filter((email) => !isTaken(email))),
    submit,
    remove,
    chooseMode,
  };
}
