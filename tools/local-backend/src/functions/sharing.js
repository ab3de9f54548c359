// The sharing functions. "share-note": GET ?note_id= answers { share } (null
// when the note has none); POST { note_id, access_mode, emails?, usernames? }
// creates or updates the share, inviting the addresses and the accounts of
// the user names, and answers { share, not_found_usernames }; DELETE
// { note_id, email } removes one invitee. Only the note's owner may do any
// of it. "get-shared-note" (?token=) answers the shared note with its
// summaries and owner to its owner, its invitees and, while the share is
// "anyone_with_link", to anyone with its current token (a link retired when
// the share went back to invited people answers as restricted); a signed-in
// reader of a link share is remembered with the link, so that the assistant
// may answer them about the note while that link opens it
// (`countReadableNotes`). "import-shared-note" { token } copies a note the
// caller may read into the caller's notes, once.

import { randomBytes } from "node:crypto";
import { normalEmail } from "../addresses.js";
import { HttpError, json } from "../http.js";
import { idOf, refused, textOf } from "./values.js";

const ACCESS_MODES = new Set(["only_invited", "anyone_with_link"]);
const MAX_INVITEES = 100;
const SHARE_COLUMNS = "id, note_id, owner_id, share_token, access_mode, invited_emails, created_at, updated_at";

/** 256 bits from the system's secure source, safe in a URL path. */
const newToken = () => randomBytes(32).toString("base64url");

function namesOf(value, name) {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value) || value.length > MAX_INVITEES || !value.every((item) => typeof item === "string")) {
    throw refused(400, `${name} must be a list of at most ${MAX_INVITEES} texts`);
  }
  return value.map((item) => item.trim().toLowerCase()).filter(Boolean);
}

function emailsOf(value) {
  const emails = namesOf(value, "emails").map(normalEmail);
  const bad = emails.find((email) => !/^[^\s@]+@[^\s@]+$/.test(email));
  if (bad) throw refused(400, `Not an e-mail address: ${bad}`);
  return emails;
}

function accessModeOf(value) {
  if (!ACCESS_MODES.has(value)) throw refused(400, "access_mode must be only_invited or anyone_with_link");
  return value;
}

/** Refuses a note that is not the caller's; `lock` holds the note's row until the transaction ends. */
async function ownNote(tx, noteId, userId, lock = false) {
  const { rows } = await tx.query(`select user_id from public.notes where id = $1${lock ? " for no key update" : ""}`, [
    noteId,
  ]);
  if (rows.length === 0) throw refused(404, "Note not found");
  if (rows[0].user_id !== userId) throw refused(403, "Only the note's owner may share it");
}

async function shareOf(tx, noteId) {
  const { rows } = await tx.query(`select ${SHARE_COLUMNS} from public.note_shares where note_id = $1`, [noteId]);
  return rows[0] ?? null;
}

async function saveShare(tx, userId, body) {
  const noteId = idOf(body.note_id, "note_id");
  const accessMode = accessModeOf(body.access_mode);
  const emails = emailsOf(body.emails);
  const usernames = namesOf(body.usernames, "usernames").map((name) => name.replace(/^@/, ""));
  // Locked: the share is read, then written from what was read.
  await ownNote(tx, noteId, userId, true);
  const { rows: found } = await tx.query(
    `select lower(s.username) as username, lower(u.email) as email from public.user_settings s join auth.users u on u.id = s.user_id
      where lower(s.username) = any($1::text[]) and u.email is not null`,
    [usernames],
  );
  const foundNames = new Set(found.map((row) => row.username));
  const invited = [...emails, ...found.map((row) => row.email)];
  const previous = await shareOf(tx, noteId);
  // Going back to invite-only retires the token, so an old link stops working.
  const token =
    !previous || (previous.access_mode === "anyone_with_link" && accessMode === "only_invited")
      ? newToken()
      : previous.share_token;
  if (previous && token !== previous.share_token) {
    await tx.query("insert into auth.retired_share_tokens (share_token, share_id) values ($1, $2)", [
      previous.share_token,
      previous.id,
    ]);
  }
  const { rows } = await tx.query(
    `insert into public.note_shares (note_id, owner_id, share_token, access_mode, invited_emails) values ($1, $2, $3, $4, $5::text[])
     on conflict (note_id) do update set share_token = excluded.share_token, access_mode = excluded.access_mode,
       invited_emails = array(select distinct e from unnest(public.note_shares.invited_emails || excluded.invited_emails) as t(e) order by e),
       updated_at = now()
     returning ${SHARE_COLUMNS}`,
    [noteId, userId, token, accessMode, [...new Set(invited)]],
  );
  return { share: rows[0], not_found_usernames: usernames.filter((name) => !foundNames.has(name)) };
}

async function removeInvitee(tx, userId, body) {
  const noteId = idOf(body.note_id, "note_id");
  const email = normalEmail(textOf(body.email, "email"));
  await ownNote(tx, noteId, userId);
  const { rows } = await tx.query(
    `update public.note_shares set invited_emails = array_remove(invited_emails, $2), updated_at = now() where note_id = $1 returning ${SHARE_COLUMNS}`,
    [noteId, email],
  );
  if (rows.length === 0) throw refused(404, "Share not found");
  return { share: rows[0] };
}

/** The share of a link, current or retired; none for a link that never was. */
async function shareOfToken(tx, token) {
  const { rows } = await tx.query(`select ${SHARE_COLUMNS} from public.note_shares where share_token = $1`, [token]);
  if (rows.length) return { share: rows[0], current: true };
  const { rows: retired } = await tx.query(
    `select ${SHARE_COLUMNS} from public.note_shares where id = (select share_id from auth.retired_share_tokens where share_token = $1)`,
    [token],
  );
  return retired.length ? { share: retired[0], current: false } : null;
}

/**
 * The share of a token, when the caller may read it: anyone through the
 * current link of a link share, and its owner and invitees through any of its
 * links. `viaLink` tells that the link itself let the caller in. Refusals as
 * the viewer shows them.
 */
async function readableShare(tx, token, userId) {
  if (typeof token !== "string" || token === "") throw refused(400, "token is required");
  const found = await shareOfToken(tx, token);
  if (!found) throw refused(404, "Shared note not found");
  const { share, current } = found;
  if (current && share.access_mode === "anyone_with_link") return { share, viaLink: true };
  if (share.owner_id === userId) return { share, viaLink: false };
  if (userId) {
    const { rows: me } = await tx.query("select lower(email) as email from auth.users where id = $1", [userId]);
    if (me[0]?.email && share.invited_emails.some((address) => normalEmail(address) === me[0].email))
      return { share, viaLink: false };
  }
  throw new HttpError(403, { access_denied: true, error: "Access restricted" });
}

/** Remembers that a signed-in caller read a link share through its current link. */
async function rememberLinkReader(tx, { share, viaLink }, userId) {
  if (!userId || !viaLink || share.owner_id === userId) return;
  await tx.query(
    `insert into auth.link_share_readers (share_id, user_id, share_token) values ($1, $2, $3)
     on conflict (share_id, user_id) do update set share_token = excluded.share_token`,
    [share.id, userId, share.share_token],
  );
}

/**
 * How many of the given notes exist, and how many of those the caller may
 * read: their own, those shared with their address, and link shares whose
 * current link the caller opened while anyone with it could read the note.
 */
export async function countReadableNotes(tx, userId, noteIds) {
  const { rows } = await tx.query(
    `select count(*)::int as existing,
            count(*) filter (where n.user_id = $2
              or exists (
                select 1 from public.note_shares s, auth.users u, unnest(s.invited_emails) as e(address)
                 where s.note_id = n.id and u.id = $2 and lower(btrim(e.address)) = lower(u.email))
              or exists (
                select 1 from public.note_shares s join auth.link_share_readers r on r.share_id = s.id
                 where s.note_id = n.id and s.access_mode = 'anyone_with_link' and r.user_id = $2 and r.share_token = s.share_token))::int as readable
       from public.notes n where n.id = any($1::uuid[])`,
    [noteIds, userId],
  );
  return rows[0];
}

async function sharedNote(tx, token, userId) {
  const readable = await readableShare(tx, token, userId);
  await rememberLinkReader(tx, readable, userId);
  const { share } = readable;
  const { rows: notes } = await tx.query(
    "select id, title, status, recorded_at, created_at, updated_at from public.notes where id = $1",
    [share.note_id],
  );
  const { rows: summaries } = await tx.query(
    `select s.id, s.title, s.content, s.created_at, case when t.id is null then null else json_build_object('name', t.name) end as summary_templates
       from public.note_summaries s left join public.summary_templates t on t.id = s.template_id
      where s.note_id = $1 order by s.created_at, s.id`,
    [share.note_id],
  );
  const { rows: owners } = await tx.query(
    "select u.id, s.display_name, u.email from auth.users u left join public.user_settings s on s.user_id = u.id where u.id = $1",
    [share.owner_id],
  );
  return { note: notes[0], summaries, owner: owners[0] ?? { id: share.owner_id, display_name: null, email: null } };
}

async function importNote(tx, token, userId) {
  const { share } = await readableShare(tx, token, userId);
  // One copy per user however often this is asked: the lock orders concurrent imports.
  await tx.query("select pg_advisory_xact_lock(hashtext($1 || $2))", [userId, share.note_id]);
  const existing = await tx.query("select id from public.notes where user_id = $1 and source_note_id = $2 limit 1", [
    userId,
    share.note_id,
  ]);
  if (existing.rows.length) return { note_id: existing.rows[0].id, already_added: true };
  // A copy taken while the note is processed is pending: nothing processes the copy.
  const { rows } = await tx.query(
    `insert into public.notes (user_id, title, status, transcript, transcript_json, speaker_labels, source_note_id, recorded_at)
     select $1, title, case when status = 'processing' then 'pending' else status end, transcript, transcript_json, speaker_labels, id, recorded_at from public.notes where id = $2
     returning id`,
    [userId, share.note_id],
  );
  const copyId = rows[0].id;
  // Templates the copier cannot use are left out of the copy's summaries.
  await tx.query(
    `insert into public.note_summaries (note_id, user_id, template_id, title, content)
     select $1, $2, case when t.user_id is null then s.template_id end, s.title, s.content
       from public.note_summaries s left join public.summary_templates t on t.id = s.template_id where s.note_id = $3 order by s.created_at`,
    [copyId, userId, share.note_id],
  );
  return { note_id: copyId, already_added: false };
}

export function sharingFunctions({ db }) {
  async function shareNote({ req, url, body, caller }) {
    if (req.method === "GET") {
      const noteId = idOf(url.searchParams.get("note_id"), "note_id");
      return db.transaction(async (tx) => {
        await ownNote(tx, noteId, caller.userId);
        return json(200, { share: await shareOf(tx, noteId) });
      });
    }
    if (req.method === "DELETE") return json(200, await db.transaction((tx) => removeInvitee(tx, caller.userId, body)));
    return json(200, await db.transaction((tx) => saveShare(tx, caller.userId, body)));
  }

  const getSharedNote = async ({ url, caller }) =>
    json(200, await db.transaction((tx) => sharedNote(tx, url.searchParams.get("token"), caller.userId)));
  const importSharedNote = async ({ body, caller }) =>
    json(200, await db.transaction((tx) => importNote(tx, body.token, caller.userId)));

  return {
    "share-note": { handler: shareNote, needsUser: true, methods: ["GET", "POST", "DELETE"] },
    "get-shared-note": { handler: getSharedNote, methods: ["GET"] },
    "import-shared-note": { handler: importSharedNote, needsUser: true },
  };
}
