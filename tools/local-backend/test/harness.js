// One local backend per test file, on a free loopback port, started before
// the file's tests and stopped after them, with a JSON caller. `backend` and
// `base` are live bindings: read them inside tests and hooks.
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before } from "node:test";
import { createBackend } from "../src/app.js";
import { readSettings } from "../src/settings.js";

// A known signing secret, so that tests can sign tokens of their own.
export const settings = { ...readSettings({}), testControl: true, jwtSecret: randomBytes(32).toString("hex") };
export const KEY = settings.publicKey;
export let backend;
export let base;

export function useBackend() {
  before(async () => {
    backend = await createBackend(settings);
    base = `http://127.0.0.1:${await backend.listen(0)}`;
  });
  after(() => backend.close());
}

/**
 * A request with a JSON body; returns the answer's status, headers and JSON body.
 * @param {string} method
 * @param {string} path
 * @param {{ token?: string, body?: unknown, headers?: Record<string, string> }} [options]
 */
export async function call(method, path, { token, body, headers = {} } = {}) {
  const response = await fetch(base + path, {
    method,
    headers: {
      apikey: KEY,
      "Content-Type": "application/json",
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
      ...headers,
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, headers: response.headers, body: text ? JSON.parse(text) : null };
}

/** The id the tests give their n-th seeded row. */
export const id = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;

/** Scripts what a named function answers next (see src/functions/scripts.js). */
export const script = async (body) => assert.equal((await call("POST", "/__test/script", { body })).status, 204);

/** Seeds users with password "pass-123", each with a session. */
export async function seedUsers(...emails) {
  const { body } = await call("POST", "/__test/seed", {
    body: { users: emails.map((email) => ({ email, password: "pass-123", session: true })) },
  });
  return body.users;
}

/** Seeds one user with password "pass-123" and a session on the backend at `at` (one started as a child). */
export async function seedUserAt(at, email) {
  const seeded = await fetch(`${at}/__test/seed`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ users: [{ email, password: "pass-123", session: true }] }),
  });
  const { users } = /** @type {{ users: any[] }} */ (await seeded.json());
  return users[0];
}

/** Waits until `check` returns true, failing after `timeoutMs`. */
export async function until(what, check, timeoutMs = 10_000) {
  for (const started = Date.now(); !(await check()); ) {
    if (Date.now() - started > timeoutMs) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/** A maker of temporary folders named `prefix…`, removed when the file's tests end. */
export function temporaryFolders(prefix) {
  const made = [];
  after(() => Promise.all(made.map((dir) => rm(dir, { recursive: true, force: true }))));
  return async () => {
    const dir = await mkdtemp(join(tmpdir(), prefix));
    made.push(dir);
    return dir;
  };
}
