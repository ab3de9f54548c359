// "calendar-auth" (connect with an authorisation code, disconnect) and
// "calendar-sync" (refresh the events of the caller's connections). There is
// no calendar provider here: a code is never exchanged, a connection's
// address is the caller's own unless a script names one, and a sync finds
// the events a script gave (for the connection, or for the sync), else none.
import { json } from "../http.js";
import { scriptedAnswer } from "./scripts.js";
import { idOf, refused, textOf } from "./values.js";

const PROVIDERS = new Set(["google", "outlook"]);
const SAFE_COLUMNS = "id, user_id, provider, provider_email, last_synced_at, created_at";
const answersOnly = (script) => script.status !== undefined;

export function calendarFunctions({ db, scripts }) {
  // connection id → the events its syncs find, as a script gave them
  const providerEvents = new Map();

  async function connect({ body, caller }) {
    const provider = body.provider ?? "google";
    if (!PROVIDERS.has(provider)) throw refused(400, 'provider must be "google" or "outlook"');
    textOf(body.code, "code");
    textOf(body.redirectUri, "redirectUri");
    const script = scripts?.take("calendar-auth") ?? null;
    const answer = scriptedAnswer(script);
    if (answer) return answer;
    const { rows } = await db.query(
      `insert into public.calendar_connections (user_id, provider, provider_email)
         values ($1, $2, coalesce($3, (select email from auth.users where id = $1)))
       returning ${SAFE_COLUMNS}`,
      [caller.userId, provider, script?.providerEmail ?? null],
    );
    if (script?.events) providerEvents.set(rows[0].id, script.events);
    return json(200, { success: true, connection: rows[0] });
  }

  async function disconnect({ body, caller }) {
    const connectionId = idOf(body.connectionId, "connectionId");
    const answer = scriptedAnswer(scripts?.take("calendar-auth", null, answersOnly) ?? null);
    if (answer) return answer;
    // Its events and their links to notes go with it by cascade.
    const { rows } = await db.query(
      "delete from public.calendar_connections where id = $1 and user_id = $2 returning id",
      [connectionId, caller.userId],
    );
    if (rows.length === 0) throw refused(404, "Connection not found");
    providerEvents.delete(connectionId);
    return json(200, { success: true });
  }

  async function calendarAuth(request) {
    if (request.body.action === "connect") return connect(request);
    if (request.body.action === "disconnect") return disconnect(request);
    throw refused(400, 'action must be "connect" or "disconnect"');
  }

  // An event is the same one again when it has the scripted id or, without
  // one, the same title and start; an id another connection holds is not taken.
  async function storeEvent(tx, connectionId, event) {
    const values = [
      event.title,
      event.start_time,
      event.end_time,
      event.all_day,
      event.location,
      event.conference_url,
      event.attendees === null ? null : JSON.stringify(event.attendees),
      event.is_cancelled,
    ];
    const updated = await tx.query(
      `update public.calendar_events
          set title = $3, start_time = $4::timestamptz, end_time = $5::timestamptz, all_day = $6, location = $7, conference_url = $8, attendees = $9::jsonb, is_cancelled = $10
        where calendar_connection_id = $1
          and case when $2::uuid is null then title is not distinct from $3 and start_time = $4::timestamptz else id = $2::uuid end
       returning id`,
      [connectionId, event.id, ...values],
    );
    if (updated.rows.length > 0) return;
    await tx.query(
      `insert into public.calendar_events (id, calendar_connection_id, title, start_time, end_time, all_day, location, conference_url, attendees, is_cancelled)
         select coalesce((select $2::uuid where not exists (select 1 from public.calendar_events where id = $2::uuid)), gen_random_uuid()),
                $1, $3, $4::timestamptz, $5::timestamptz, $6, $7, $8, $9::jsonb, $10`,
      [connectionId, event.id, ...values],
    );
  }

  async function calendarSync({ body, caller }) {
    const connectionId = body.connectionId === undefined ? null : idOf(body.connectionId, "connectionId");
    const script = scripts?.take("calendar-sync") ?? null;
    const answer = scriptedAnswer(script);
    if (answer) return answer;
    // "force" asks the provider for everything again; without a provider every sync is whole.
    return db.transaction(async (tx) => {
      const { rows } = await tx.query(
        "select id from public.calendar_connections where user_id = $1 and ($2::uuid is null or id = $2::uuid) order by id for update",
        [caller.userId, connectionId],
      );
      if (connectionId && rows.length === 0) throw refused(404, "Connection not found");
      let events = 0;
      for (const { id } of rows) {
        if (script?.events) providerEvents.set(id, script.events);
        for (const event of providerEvents.get(id) ?? []) await storeEvent(tx, id, event);
        events += providerEvents.get(id)?.length ?? 0;
        await tx.query("update public.calendar_connections set last_synced_at = now() where id = $1", [id]);
      }
      return json(200, { success: true, connections: rows.length, events });
    });
  }

  return {
    "calendar-auth": { handler: calendarAuth, needsUser: true },
    "calendar-sync": { handler: calendarSync, needsUser: true },
  };
}
