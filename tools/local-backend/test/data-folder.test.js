// A data folder across versions: the PGlite folders of earlier versions are
// imported whole, a new migration keeps every row, and a folder this code
// cannot open (newer, unreadable) is refused with one line and left as it is.
import assert from "node:assert/strict";
import { createHash, randomBytes, randomUUID } from "node:crypto";
import { cp, mkdir, readdir, readFile, stat, truncate, utimes, writeFile } from "node:fs/promises";
import { join, relative } from "node:path";
import { describe, test } from "node:test";
import { PGlite } from "@electric-sql/pglite";
import { createBackend } from "../src/app.js";
import { knownMigrations } from "../src/database/migrations.js";
import { run } from "../src/database/run.js";
import { hashPassword } from "../src/passwords.js";
import { KEY, seedUserAt, settings, temporaryFolders } from "./harness.js";

const newFolder = temporaryFolders("nemba-data-folder-");

const USER = "00000000-0000-4000-8000-00000000a001";
const NOTE = "00000000-0000-4000-8000-00000000a002";
const AUDIO = randomBytes(70_000);

/**
 * A data folder as the PGlite backend left it: its schema, an account with
 * password "pass-123", one more whose address was typed decomposed, a note
 * with an array and JSON, a label, a stored object with its file, a file
 * that no row names, and the old backend's own bookkeeping (a migration
 * this code does not know); `marker` is the schema-version text (null: none).
 */
async function pgliteFolder(marker) {
  made ??= makePgliteFolder();
  const dir = await newFolder();
  await cp(await made, dir, { recursive: true });
  if (marker !== null) await writeFile(join(dir, "schema-version"), marker);
  return dir;
}

// One PGlite folder, made once (PGlite takes seconds to start) and copied for each test.
let made = null;

async function makePgliteFolder() {
  const dir = await newFolder();
  const pg = await PGlite.create(join(dir, "pgdata"));
  const [schema] = await knownMigrations();
  await pg.exec(schema.sql);
  const fileId = randomUUID();
  await pg.query(
    "insert into auth.users (id, email, encrypted_password, email_confirmed_at) values ($1, $2, $3, now())",
    [USER, "kept@example.test", await hashPassword("pass-123")],
  );
  await pg.query(
    `insert into public.notes (id, user_id, title, status, transcript_json, audio_file_ids, recorded_at)
     values ($1, $2, 'Standup', 'ready', '[{"speaker": "A", "text": "hello"}]', array[gen_random_uuid()], '2026-03-01T09:30:00Z')`,
    [NOTE, USER],
  );
  await pg.query("insert into public.labels (user_id, name, color, position) values ($1, 'Work', '#336699', 3)", [
    USER,
  ]);
  await pg.query(
    `insert into storage.objects (bucket_id, name, owner, file_id, content_type, size)
     values ('audio', $1, $2, $3, 'audio/ogg', $4)`,
    [`${USER}/standup.ogg`, USER, fileId, AUDIO.length],
  );
  await pg.query(
    "insert into auth.users (id, email, encrypted_password, email_confirmed_at) values (gen_random_uuid(), $1, $2, now())",
    [" Jose\u0301@Example.test", await hashPassword("pass-123")],
  );
  await pg.exec(`create schema backend; create table backend.migrations (version integer primary key, name text);
    insert into backend.migrations values (99, '099-later.sql')`);
  for (const table of ["public.notes", "storage.objects"]) {
    const { rows } = await pg.query("select pg_relation_filepath($1) as path", [table]);
    tableFiles[table] = rows[0].path;
  }
  await pg.close();
  await mkdir(join(dir, "storage", "objects"), { recursive: true });
  await writeFile(join(dir, "storage", "objects", fileId), AUDIO);
  await writeFile(join(dir, "storage", "objects", randomUUID()), "a recording whose row the old database lost");
  return dir;
}

// The files of some of its tables, inside pgdata.
const tableFiles = {};

const start = async (dataDir, extra = {}) => {
  const backend = await createBackend({ ...settings, jwtSecret: null, dataDir, ...extra });
  return { backend, at: `http://127.0.0.1:${await backend.listen(0)}` };
};

async function signIn(at) {
  const response = await fetch(`${at}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { apikey: KEY, "Content-Type": "application/json" },
    body: JSON.stringify({ email: "kept@example.test", password: "pass-123" }),
  });
  assert.equal(response.status, 200, "the imported account signs in");
  return response.json();
}

const asUser = (session) => ({ apikey: KEY, Authorization: `Bearer ${session.access_token}` });

/** What a user of the folder finds: their notes, labels and the stored object's bytes. */
async function whatTheUserFinds(at) {
  const session = await signIn(at);
  const notes = await (
    await fetch(`${at}/rest/v1/notes?select=id,title,status,transcript_json,audio_file_ids,recorded_at`, {
      headers: asUser(session),
    })
  ).json();
  const labels = await (
    await fetch(`${at}/rest/v1/labels?select=name,color,position`, { headers: asUser(session) })
  ).json();
  const object = await fetch(`${at}/storage/v1/object/authenticated/audio/${USER}/standup.ogg`, {
    headers: asUser(session),
  });
  return { notes, labels, objectStatus: object.status, objectBytes: Buffer.from(await object.arrayBuffer()) };
}

function assertEverythingKept(found) {
  assert.equal(found.notes.length, 1);
  const [note] = found.notes;
  assert.equal(note.id, NOTE);
  assert.equal(note.title, "Standup");
  assert.deepEqual(note.transcript_json, [{ speaker: "A", text: "hello" }]);
  assert.equal(note.audio_file_ids.length, 1);
  assert.equal(new Date(note.recorded_at).toISOString(), "2026-03-01T09:30:00.000Z");
  assert.deepEqual(found.labels, [{ name: "Work", color: "#336699", position: 3 }]);
  assert.equal(found.objectStatus, 200);
  assert.ok(found.objectBytes.equals(AUDIO), "the stored object, byte for byte");
}

/** Every file under `dir` with a digest of its bytes: what "left as it is" compares. */
async function snapshot(dir) {
  const files = {};
  const walk = async (at) => {
    for (const entry of await readdir(at, { withFileTypes: true })) {
      const path = join(at, entry.name);
      if (entry.isDirectory()) await walk(path);
      else
        files[relative(dir, path)] = createHash("sha256")
          .update(await readFile(path))
          .digest("hex");
    }
  };
  await walk(dir);
  return files;
}

async function refusal(dataDir, extra = {}) {
  const error = await createBackend({ ...settings, jwtSecret: null, dataDir, ...extra }).then(
    async (backend) => {
      await backend.close();
      return null;
    },
    (failure) => failure,
  );
  assert.ok(error, "the start is refused");
  assert.ok(error.line.includes(dataDir), `the line names the folder: ${error.line}`);
  assert.ok(!error.line.includes("\n"), "one line");
  return error.line;
}

describe("a PGlite data folder of an earlier version", () => {
  const sha = createHash("sha256").update("schema").digest("hex");
  for (const [name, marker] of [
    ["with its schema marker", sha],
    ["with an empty marker", ""],
    ["without a marker", null],
  ]) {
    test(`${name}: is imported whole, once, and the old database is kept aside`, async () => {
      const dataDir = await pgliteFolder(marker);
      const first = await start(dataDir);
      assertEverythingKept(await whatTheUserFinds(first.at));
      await first.backend.close();
      assert.ok((await stat(join(dataDir, "pglite-before-import", "pgdata", "PG_VERSION"))).isFile());
      await assert.rejects(stat(join(dataDir, "pgdata")), { code: "ENOENT" });

      const second = await start(dataDir);
      assertEverythingKept(await whatTheUserFinds(second.at));
      const decomposed = await fetch(`${second.at}/auth/v1/token?grant_type=password`, {
        method: "POST",
        headers: { apikey: KEY, "Content-Type": "application/json" },
        body: JSON.stringify({ email: "jos\u00e9@example.test", password: "pass-123" }),
      });
      assert.equal(decomposed.status, 200, "an address imported decomposed signs in");
      await second.backend.close();
      assert.equal((await readdir(join(dataDir, "storage", "objects"))).length, 2, "no stored file is swept");
    });
  }

  for (const [table, size] of [
    ["public.notes", 0],
    ["storage.objects", 4096],
  ]) {
    test(`with the file of ${table} cut short is refused in one line naming it; every file is kept, nothing marked done`, async () => {
      const dataDir = await pgliteFolder(null);
      const before = await snapshot(dataDir);
      const cut = join("pgdata", tableFiles[table]);
      await truncate(join(dataDir, cut), size);
      const line = await refusal(dataDir);
      assert.match(line, /pgdata/);
      const left = await snapshot(dataDir);
      for (const path of Object.keys(before).filter((path) => path !== cut)) {
        assert.equal(left[path], before[path], `${path} untouched`);
      }
      await assert.rejects(stat(join(dataDir, "pglite-before-import")), { code: "ENOENT" });
    });
  }

  test("that cannot be read is refused in one line naming it, and left as it is", async () => {
    const dataDir = await newFolder();
    await mkdir(join(dataDir, "pgdata"));
    await writeFile(join(dataDir, "pgdata", "PG_VERSION"), "not a database\n");
    await mkdir(join(dataDir, "storage", "objects"), { recursive: true });
    await writeFile(join(dataDir, "storage", "objects", randomUUID()), AUDIO);
    await writeFile(join(dataDir, "jwt-secret"), "kept\n");
    const before = await snapshot(dataDir);
    const line = await refusal(dataDir);
    assert.match(line, /pgdata/);
    const left = await snapshot(dataDir);
    for (const [path, digest] of Object.entries(before)) assert.equal(left[path], digest, `${path} untouched`);
  });
});

describe("migrations", () => {
  test("a new migration keeps every row; a folder migrated further than this code knows is refused untouched", async () => {
    const dataDir = await pgliteFolder(null);
    const known = await knownMigrations();
    const next = {
      version: known.at(-1).version + 1,
      name: "999-notes-mark.sql",
      sql: "alter table public.notes add column mark text not null default 'kept'",
    };
    const newer = await start(dataDir, { migrations: [...known, next] });
    const session = await signIn(newer.at);
    const marked = await (await fetch(`${newer.at}/rest/v1/notes?select=id,mark`, { headers: asUser(session) })).json();
    assert.deepEqual(marked, [{ id: NOTE, mark: "kept" }]);
    assertEverythingKept(await whatTheUserFinds(newer.at));
    await newer.backend.close();

    const objects = await snapshot(join(dataDir, "storage"));
    const line = await refusal(dataDir);
    assert.match(line, new RegExp(`migration ${next.version}, newer than this backend knows`));
    assert.deepEqual(await snapshot(join(dataDir, "storage")), objects, "no stored object is swept");

    const again = await start(dataDir, { migrations: [...known, next] });
    assertEverythingKept(await whatTheUserFinds(again.at));
    await again.backend.close();
  });

  test("a cluster folder that holds no cluster is refused, never replaced", async () => {
    const dataDir = await newFolder();
    await mkdir(join(dataDir, "postgres"));
    await writeFile(join(dataDir, "postgres", "base"), "what is left of it");
    const line = await refusal(dataDir);
    assert.match(line, /holds no database/);
    assert.deepEqual(await readdir(join(dataDir, "postgres")), ["base"]);
  });
});

describe("the start-up sweep", () => {
  // A folder with one stored object, made once and copied for each case.
  let withObject = null;
  async function folderWithObject() {
    const dir = await newFolder();
    const made = await start(dir, { testControl: true });
    const user = await seedUserAt(made.at, "kept@example.test");
    const stored = await fetch(`${made.at}/storage/v1/object/audio/${user.id}/kept.ogg`, {
      method: "POST",
      headers: { ...asUser(user.session), "Content-Type": "audio/ogg" },
      body: AUDIO,
    });
    assert.equal(stored.status, 200);
    await made.backend.close();
    return dir;
  }

  const minutes = (n) => n * 60_000;
  for (const [name, ages, removed] of [
    ["removes the file of an upload a crash cut short", [0], true],
    ["keeps a file written long before the newest one a row names", [minutes(60 * 24)], false],
    ["keeps more files than a crash leaves", [0, 0, 0, 0, 0], false],
  ]) {
    test(name, async (t) => {
      withObject ??= folderWithObject();
      const dataDir = await newFolder();
      // Owners kept: under root the cluster is the postgres account's.
      await run("cp", ["-a", `${await withObject}/.`, dataDir]);
      const objects = join(dataDir, "storage", "objects");
      const named = await readdir(objects);
      const now = Date.now();
      for (const age of ages) {
        const path = join(objects, randomUUID());
        await writeFile(path, "bytes of a recording");
        await utimes(path, new Date(now - age), new Date(now - age));
      }
      const said = t.mock.method(console, "log", () => {});
      const again = await start(dataDir);
      await again.backend.close();
      const lines = said.mock.calls.map((call) => call.arguments[0]).filter((line) => /kept/.test(line));
      said.mock.restore();
      const left = await readdir(objects);
      assert.equal(left.length, removed ? named.length : named.length + ages.length);
      assert.deepEqual(lines.length, removed ? 0 : 1, lines.join("\n"));
    });
  }
});
