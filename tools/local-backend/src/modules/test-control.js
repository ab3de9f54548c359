// The test-control surface under /__test/: reset, seed, the request log,
// scripted failures, scripted function results, token lifetime, storage
// limit, processing delay, code limits, stored objects and the last e-mail code. It exists only when the backend is started with
// --test-control; the program itself never calls it.

import { open } from "node:fs/promises";
import { normalEmail } from "../addresses.js";
import { checkedScript } from "../functions/scripts.js";
import { empty, HttpError, json, parseJson } from "../http.js";
import { hashPassword } from "../passwords.js";
import { parseQuery } from "../rest/query.js";
import { buildInsert, buildSelect } from "../rest/sql.js";

export function testControlModule({
  db,
  catalog,
  settings,
  defaults,
  codes,
  sessions,
  requestLog,
  failures,
  scripts,
  jobs,
  files,
  sweepFiles,
}) {
  async function reset() {
    await jobs.stop();
    await db.truncateAll();
    await db.query("select builtin.insert_templates()");
    await db.query("select builtin.insert_models()");
    await sweepFiles();
    codes.clear();
    requestLog.clear();
    failures.clear();
    scripts.clear();
    Object.assign(settings, defaults);
    return empty(204);
  }

  // { users: [{ email, password, id?, session? }], rows: { table: [row, ...] } }
  async function seed(req, ctx) {
    const body = parseJson(await ctx.body()) ?? {};
    const users = [];
    for (const user of body.users ?? []) {
      const email = normalEmail(user.email);
      const params = [email, await hashPassword(user.password ?? "password")];
      const { rows } = await db.query(
        user.id
          ? "insert into auth.users (id, email, encrypted_password, email_confirmed_at) values ($3, $1, $2, now()) returning id, email"
          : "insert into auth.users (email, encrypted_password, email_confirmed_at) values ($1, $2, now()) returning id, email",
        user.id ? [...params, user.id] : params,
      );
      const seeded = { id: rows[0].id, email: rows[0].email };
      if (user.session) seeded.session = await sessions.start(seeded.id);
      users.push(seeded);
    }
    for (const [name, rows] of Object.entries(body.rows ?? {})) {
      const table = catalog.tables.get(name);
      if (!table) throw new HttpError(400, { message: `unknown table ${name}` });
      for (const row of rows) {
        const statement = buildInsert(
          catalog,
          table,
          parseQuery(new URLSearchParams()),
          { return: "minimal", resolution: null },
          [row],
        );
        await db.query(statement.text, statement.values);
      }
    }
    return json(200, { users });
  }

  async function table(req, ctx) {
    const name = ctx.params.table;
    const table = catalog.tables.get(name);
    if (!table) throw new HttpError(404, { message: `unknown table ${name}` });
    const { rows } = await db.query(buildSelect(catalog, table, parseQuery(new URLSearchParams())).text);
    return json(200, rows[0].body);
  }

  // { method, path, status, body, headers, times }: answered instead of the next matching requests.
  async function fail(req, ctx) {
    const body = parseJson(await ctx.body()) ?? {};
    if (!body.path || !body.status) throw new HttpError(400, { message: "path and status are required" });
    failures.add(body);
    return empty(204);
  }

  // See src/functions/scripts.js for what a script may hold.
  async function script(req, ctx) {
    try {
      scripts.add(checkedScript(parseJson(await ctx.body()) ?? {}));
    } catch (error) {
      if (error instanceof HttpError) throw error;
      throw new HttpError(400, { message: error.message });
    }
    return empty(204);
  }

  async function configure(req, ctx) {
    const body = parseJson(await ctx.body()) ?? {};
    if (body.accessTokenSeconds !== undefined) settings.accessTokenSeconds = Number(body.accessTokenSeconds);
    if (body.storageFileSizeLimit !== undefined) settings.storageFileSizeLimit = Number(body.storageFileSizeLimit);
    if (body.processingDelayMs !== undefined) settings.processingDelayMs = Number(body.processingDelayMs);
    for (const name of ["codeIntervalSeconds", "codesPerHour", "codeLockSeconds", "refreshReuseSeconds"])
      if (body[name] !== undefined) settings[name] = Number(body[name]);
    return empty(204);
  }

  // Stored objects without their bytes, optionally of one bucket.
  async function storageObjects(req, ctx) {
    const bucket = ctx.url.searchParams.get("bucket");
    const { rows } = await db.query(
      "select bucket_id, name, owner, size, content_type, cache_control, created_at, updated_at from storage.objects where $1::text is null or bucket_id = $1 order by created_at, name",
      [bucket],
    );
    return json(
      200,
      rows.map((row) => ({ ...row, size: Number(row.size) })),
    );
  }

  async function storageObject(req, ctx) {
    let name;
    try {
      name = decodeURIComponent(ctx.params.name);
    } catch {
      throw new HttpError(400, { message: "invalid object name" });
    }
    const { rows } = await db.query(
      "select file_id, content_type from storage.objects where bucket_id = $1 and name = $2",
      [ctx.params.bucket, name],
    );
    const handle = rows.length ? await open(files.objectPath(rows[0].file_id)).catch(() => null) : null;
    if (!handle) throw new HttpError(404, { message: "no such object" });
    return { status: 200, headers: { "Content-Type": rows[0].content_type }, stream: handle.createReadStream() };
  }

  const lastCode = (req, ctx) => {
    const found = codes.last(
      ctx.url.searchParams.has("email") ? normalEmail(ctx.url.searchParams.get("email")) : undefined,
    );
    return found ? json(200, found) : json(404, { message: "no code sent" });
  };

  return [
    { methods: ["POST"], pattern: "/__test/reset", handler: reset },
    { methods: ["POST"], pattern: "/__test/seed", handler: seed },
    { methods: ["GET"], pattern: "/__test/tables/:table", handler: table },
    { methods: ["GET"], pattern: "/__test/requests", handler: () => json(200, requestLog.entries()) },
    { methods: ["DELETE"], pattern: "/__test/requests", handler: () => (requestLog.clear(), empty(204)) },
    { methods: ["POST"], pattern: "/__test/fail", handler: fail },
    { methods: ["POST"], pattern: "/__test/script", handler: script },
    { methods: ["GET"], pattern: "/__test/scripts", handler: () => json(200, scripts.entries()) },
    { methods: ["DELETE"], pattern: "/__test/scripts", handler: () => (scripts.clear(), empty(204)) },
    { methods: ["POST"], pattern: "/__test/config", handler: configure },
    { methods: ["GET"], pattern: "/__test/last-code", handler: lastCode },
    { methods: ["GET"], pattern: "/__test/storage/objects", handler: storageObjects },
    { methods: ["GET"], pattern: "/__test/storage/objects/:bucket/*name", handler: storageObject },
  ];
}
