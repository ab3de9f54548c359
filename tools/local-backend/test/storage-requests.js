// Requests to the storage interface for the tests: the caller's key and
// session, JSON bodies, and the resumable upload's three requests. `ada` and
// `bob` are live bindings, new for each test.
import { beforeEach } from "node:test";
import { base, KEY, seedUsers } from "./harness.js";

const TUS = { "Tus-Resumable": "1.0.0" };

/**
 * @param {string} method
 * @param {string} path
 * @param {{ user?: any, headers?: Record<string, string>, body?: any, duplex?: "half" }} [options]
 */
export function send(method, path, { user, headers = {}, body, duplex } = {}) {
  const auth = user ? { Authorization: `Bearer ${user.session.access_token}` } : {};
  return fetch(base + path, { method, headers: { apikey: KEY, ...auth, ...headers }, body, duplex });
}

export const sendJson = async (method, path, options = {}) => {
  const response = await send(method, path, {
    ...options,
    headers: { "Content-Type": "application/json", ...options.headers },
    body: options.body === undefined ? undefined : JSON.stringify(options.body),
  });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : null };
};

const b64 = (text) => Buffer.from(text).toString("base64");
const metadata = (objectName, contentType = "audio/ogg") =>
  [
    ["bucketName", "audio"],
    ["objectName", objectName],
    ["contentType", contentType],
    ["cacheControl", "3600"],
  ]
    .map(([k, v]) => `${k} ${b64(v)}`)
    .join(",");

export function createUpload(user, objectName, length, extra = {}) {
  return send("POST", "/storage/v1/upload/resumable", {
    user,
    headers: {
      ...TUS,
      "x-upsert": "true",
      "Upload-Length": String(length),
      "Upload-Metadata": metadata(objectName),
      ...extra,
    },
  });
}

export const patch = (user, location, offset, bytes, extra = {}) =>
  send("PATCH", location, {
    user,
    headers: { ...TUS, "Upload-Offset": String(offset), "Content-Type": "application/offset+octet-stream", ...extra },
    body: bytes,
  });

export const head = (user, location) => send("HEAD", location, { user, headers: TUS });

export let ada;
export let bob;

/** Before each test of the file: a reset backend with two signed-in users. */
export function twoUsersEachTest() {
  beforeEach(async () => {
    await sendJson("POST", "/__test/reset");
    [ada, bob] = await seedUsers("ada@example.test", "bob@example.test");
  });
}
