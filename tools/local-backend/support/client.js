// A plain HTTP client for the backend's storage interface, as the web
// uploader speaks it (tus 1.0.0 in 6 MiB chunks, or one POST), for tests and
// benchmarks that drive a backend started as a child.
import { Agent, request } from "node:http";
import { DEVELOPMENT_PUBLIC_KEY as PUBLIC_KEY } from "../src/settings.js";

export const CHUNK_BYTES = 6 * 1024 * 1024;
const agent = new Agent({ keepAlive: true });
const b64 = (text) => Buffer.from(text).toString("base64");

/**
 * One request; `body` is a Buffer, or an async iterable of Buffers. Answers { status, headers, body: Buffer }.
 * @param {string} base
 * @param {string} method
 * @param {string} path
 * @param {{ headers?: Record<string, string>, body?: Buffer | AsyncIterable<Buffer> }} [options]
 * @returns {Promise<{ status: number, headers: import("node:http").IncomingHttpHeaders, body: Buffer }>}
 */
export function send(base, method, path, { headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = request(new URL(path, base), { method, headers, agent }, (res) => {
      const chunks = [];
      res.on("data", (chunk) => chunks.push(chunk));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      res.on("error", reject);
    });
    req.on("error", reject);
    if (body === undefined || Buffer.isBuffer(body)) req.end(body);
    else {
      (async () => {
        for await (const chunk of body) if (!req.write(chunk)) await new Promise((r) => req.once("drain", r));
        req.end();
      })().catch(reject);
    }
  });
}

export const authHeaders = (token) => ({ apikey: PUBLIC_KEY, Authorization: `Bearer ${token}` });

/** Signs up through the e-mail code the backend prints on its console, then signs in: the session. */
export async function signUpFromConsole(backend, email, password = "pass-123") {
  const jsonPost = (path, value) =>
    send(backend.url, "POST", path, {
      headers: { apikey: PUBLIC_KEY, "Content-Type": "application/json" },
      body: Buffer.from(JSON.stringify(value)),
    });
  await jsonPost("/functions/v1/auth-send-otp", { email, password, type: "signup" });
  const printed = email.trim().toLowerCase().replace(/[.+]/g, "\\$&");
  const line = await backend.nextLine(new RegExp(`code for ${printed}: \\d{6}$`));
  await jsonPost("/functions/v1/auth-verify-otp", { email, code: line.slice(-6), type: "signup" });
  const session = JSON.parse(
    (await jsonPost("/auth/v1/token?grant_type=password", { email, password })).body.toString(),
  );
  return { id: session.user.id, token: session.access_token };
}

/**
 * Uploads `length` bytes resumably; chunkAt(offset, length) gives each chunk
 * (a Buffer or an async iterable). Throws on any answer but the protocol's.
 */
export async function uploadResumable(base, token, objectName, length, chunkAt, chunkBytes = CHUNK_BYTES) {
  const tus = { ...authHeaders(token), "Tus-Resumable": "1.0.0" };
  const created = await send(base, "POST", "/storage/v1/upload/resumable", {
    headers: {
      ...tus,
      "x-upsert": "true",
      "Upload-Length": String(length),
      "Upload-Metadata": `bucketName ${b64("audio")},objectName ${b64(objectName)},contentType ${b64("audio/ogg")}`,
    },
  });
  if (created.status !== 201) throw new Error(`create: ${created.status} ${created.body}`);
  const location = created.headers.location;
  for (let offset = 0; offset < length; offset += chunkBytes) {
    const size = Math.min(chunkBytes, length - offset);
    const answer = await send(base, "PATCH", location, {
      headers: {
        ...tus,
        "Upload-Offset": String(offset),
        "Content-Type": "application/offset+octet-stream",
        "Content-Length": String(size),
      },
      body: chunkAt(offset, size),
    });
    if (answer.status !== 204) throw new Error(`PATCH at ${offset}: ${answer.status} ${answer.body}`);
  }
  return location;
}

/** One POST of the whole object. */
export async function uploadOnce(base, token, objectName, bytes) {
  const answer = await send(base, "POST", `/storage/v1/object/audio/${objectName}`, {
    headers: {
      ...authHeaders(token),
      "Content-Type": "audio/ogg",
      "x-upsert": "true",
      "Content-Length": String(bytes.length),
    },
    body: bytes,
  });
  if (answer.status !== 200) throw new Error(`POST: ${answer.status} ${answer.body}`);
}
