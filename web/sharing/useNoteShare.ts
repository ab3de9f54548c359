// The share dialog's state for one note: its share and access mode, the
// invitees being typed, the names behind addresses and the recent contacts.
// Failed requests change nothing and show nothing; only user names without
// an account, and addresses that cannot be sent, are reported.
import { keepPreviousData, useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useMemo, useState } from "react";
import { useAuth } from "../common/session/AuthProvider";
import type { KnownPerson } from "./people";
import { addTokens, chipText, type Invitee, inviteeLists, pendingAfterShare } from "./shareTokens";
import {
  type AccessMode,
  normalizedEmails,
  openShare,
  recentContacts,
  removeInvitee,
  type Share,
  saveShare,
  shareParticipants,
  sharingKeys,
} from "./sharingApi";

const NO_CONTACTS: never[] = [];

export function useNoteShare(noteId: string) {
  const client = useQueryClient();
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const ownerEmail = user?.email?.trim().toLowerCase() ?? null;

  const shareKey = sharingKeys.share(noteId);
  const shareRead = useQuery({ queryKey: shareKey, queryFn: () => openShare(noteId), enabled: !!userId });
  const share = shareRead.data ?? null;
  /** The mode chosen while its write is on its way; otherwise the share's. */
  const [chosenMode, setChosenMode] = useState<AccessMode | null>(null);
  const mode = chosenMode ?? share?.access_mode ?? "only_invited";
  const recentRead = useQuery({
    queryKey: sharingKeys.recent(userId ?? ""),
    queryFn: () => recentContacts(userId ?? "", ownerEmail),
    enabled: !!userId,
  });
  const recent = recentRead.data ?? NO_CONTACTS;
  const named = normalizedEmails([...(ownerEmail ? [ownerEmail] : []), ...(share?.invited_emails ?? [])]);
  const namesRead = useQuery({
    queryKey: sharingKeys.participants(named),
    queryFn: () => shareParticipants(named),
    enabled: named.length > 0,
    // The names already known stay while those of a changed list are read.
    placeholderData: keepPreviousData,
  });
  const known = useMemo(
    (): ReadonlyMap<string, KnownPerson> =>
      new Map(
        (namesRead.data ?? []).map((row) => [
          row.email.toLowerCase(),
          { displayName: row.display_name, username: row.username },
        ]),
      ),
    [namesRead.data],
  );
  const [pending, setPending] = useState<Invitee[]>([]);
  const [text, setText] = useState("");
  /** Tokens refused as typed: the line saying why stays until the next addition or share. */
  const [refused, setRefused] = useState<string | null>(null);
  /** User names the last share found no account for; each is named while its chip stays. */
  const [missing, setMissing] = useState<readonly string[]>([]);

  /** Shows the share the backend answered; a read still on its way would bring back the one before. */
  const take = useCallback(
    (next: Share) => {
      void client.cancelQueries({ queryKey: sharingKeys.share(noteId) });
      client.setQueryData(sharingKeys.share(noteId), next);
      setChosenMode(null);
    },
    [client, noteId, setChosenMode],
  );
  const reloadRecent = useCallback(
    () => void client.invalidateQueries({ queryKey: sharingKeys.recent(userId ?? "") }),
    [client, userId],
  );

  // Failed requests change nothing: each answers its result, never throws.
  const { mutateAsync: sendShare, isPending: sharing } = useMutation({ mutationFn: saveShare });
  const { mutateAsync: sendMode } = useMutation({ mutationFn: saveShare });
  const { mutateAsync: sendRemoval } = useMutation({ mutationFn: (email: string) => removeInvitee(noteId, email) });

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
    const sent = pending;
    const sentText = text;
    const { data: answer } = await sendShare({ note_id: noteId, access_mode: mode, ...inviteeLists(sent) });
    if (!answer?.share) return;
    take(answer.share);
    reloadRecent();
    const missing = answer.not_found_usernames ?? [];
    // What was typed or added while the request ran was not shared: it stays.
    setText((now) => (now === sentText ? "" : now));
    setPending((list) => pendingAfterShare(list, sent, missing));
    setRefused(null);
    setMissing(missing);
  }, [sharing, pending, text, share, noteId, mode, take, reloadRecent, sendShare]);

  const remove = useCallback(
    async (email: string) => {
      const { data: answer } = await sendRemoval(email);
      if (!answer?.share) return;
      take(answer.share);
      reloadRecent();
    },
    [take, reloadRecent, sendRemoval],
  );

  const chooseMode = useCallback(
    async (next: AccessMode) => {
      setChosenMode(next);
      if (!share) return;
      const { data: answer } = await sendMode({ note_id: noteId, access_mode: next });
      // A refused change leaves the share, and the mode shown, as they were.
      if (answer?.share) take(answer.share);
      else setChosenMode(null);
    },
    [share, noteId, take, sendMode, setChosenMode],
  );

  return {
    ownerEmail,
    share,
    invited,
    mode,
    // Without a session there is nothing to load: the dialog shows empty.
    loading: !!userId && shareRead.isPending,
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
