// "speakers": GET answers the caller's active voice profiles
// [{ id, display_name, match_count }]; POST { note_id, raw_label,
// display_name } records that a speaker of one of the caller's notes is the
// person of that name: the profile of that name (any letter case) or a new
// one, whose match count is the number of notes with a speaker named after it.
import { json } from "../http.js";
import { scriptedAnswer } from "./scripts.js";
import { idOf, refused, textOf } from "./values.js";

export function speakerFunctions({ db, scripts }) {
  async function listProfiles(tx, userId) {
    const { rows } = await tx.query(
      "select id, display_name, match_count from public.speaker_profiles where user_id = $1 and is_active order by is_primary desc, match_count desc nulls last, display_name",
      [userId],
    );
    return rows;
  }

  async function nameSpeaker(tx, userId, body) {
    const noteId = idOf(body.note_id, "note_id");
    const rawLabel = textOf(body.raw_label, "raw_label");
    const name = textOf(body.display_name, "display_name").trim();
    const note = await tx.query("select 1 from public.notes where id = $1 and user_id = $2", [noteId, userId]);
    if (note.rows.length === 0) throw refused(404, "Note not found");
    // One naming of the user's speakers at a time: a name is looked up and
    // made once, and the match counts are counted after the writes before.
    await tx.query("select pg_advisory_xact_lock(hashtext('speakers:' || $1))", [userId]);
    const existing = await tx.query(
      "select id from public.speaker_profiles where user_id = $1 and is_active and lower(display_name) = lower($2) order by created_at limit 1",
      [userId, name],
    );
    const profileId =
      existing.rows[0]?.id ??
      (
        await tx.query(
          "insert into public.speaker_profiles (user_id, display_name, match_count) values ($1, $2, 0) returning id",
          [userId, name],
        )
      ).rows[0].id;
    const previous = await tx.query(
      "select speaker_profile_id from public.note_speakers where note_id = $1 and raw_label = $2",
      [noteId, rawLabel],
    );
    await tx.query(
      `insert into public.note_speakers (note_id, raw_label, speaker_profile_id, user_id) values ($1, $2, $3, $4)
       on conflict (note_id, raw_label) do update set speaker_profile_id = excluded.speaker_profile_id`,
      [noteId, rawLabel, profileId, userId],
    );
    const counted = [profileId, previous.rows[0]?.speaker_profile_id].filter(Boolean);
    await tx.query(
      `update public.speaker_profiles p set match_count = (select count(distinct s.note_id) from public.note_speakers s where s.speaker_profile_id = p.id), updated_at = now()
        where p.id = any($1::uuid[])`,
      [counted],
    );
    const { rows } = await tx.query("select id, display_name, match_count from public.speaker_profiles where id = $1", [
      profileId,
    ]);
    return rows[0];
  }

  async function speakers({ req, body, caller }) {
    const answer = scriptedAnswer(scripts?.take("speakers", typeof body.note_id === "string" ? body.note_id : null));
    if (answer) return answer;
    if (req.method === "GET") return json(200, await listProfiles(db, caller.userId));
    const profile = await db.transaction((tx) => nameSpeaker(tx, caller.userId, body));
    return json(200, { success: true, profile });
  }

  return { speakers: { handler: speakers, needsUser: true, methods: ["GET", "POST"] } };
}
