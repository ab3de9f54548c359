import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { commands } from "../../shell/catalogue";
import { classifyUploadError } from "./uploadErrors";

const shell = vi.hoisted(() => ({
  getSession: vi.fn(),
  invoke: vi.fn(),
}));
vi.mock("../../shell/backendClient", () => ({ getBackendClient: () => ({ auth: { getSession: shell.getSession } }) }));

import type { Invoke } from "../../shell/native";
import { CHUNK_SIZE_BYTES, storageEndpoint, UPLOAD_LIMIT_BYTES, uploadResumable } from "./uploadResumable";

const ENDPOINT = "http://127.0.0.1:54321";
const PATH = "/data/nemba_recording_1.ogg";

/** Reads that go wrong: one byte short, or nothing (the file is gone), at an offset. */
interface Disk {
  shortAt?: number;
  goneAt?: number;
}

/** A file on the fake disk whose byte i is i mod 251, read as the native chunk command does. */
function fakeDisk(size: number, { shortAt, goneAt }: Disk = {}) {
  shell.invoke.mockImplementation(async (command: unknown, args: { path: string; offset: number; length: number }) => {
    expect(command).toBe(commands.readRecordingFileChunk);
    if (args.offset === goneAt) return new ArrayBuffer(0);
    const length = args.offset === shortAt ? args.length - 1 : Math.max(0, Math.min(args.length, size - args.offset));
    const bytes = new Uint8Array(length);
    for (let i = 0; i < length; i++) bytes[i] = (args.offset + i) % 251;
    return bytes.buffer;
  });
}

interface Call {
  method: string;
  url: string;
  headers: Record<string, string>;
  length: number;
}

/**
 * A tus server in memory. `answer` may replace the server's answer to a
 * request: "drop" loses the answer after the server handled it (a dropped
 * connection), a Response is sent instead of handling it.
 */
function fakeServer(
  options: { location?: string; answer?: (call: Call, n: number) => "drop" | Response | undefined } = {},
) {
  const calls: Call[] = [];
  let received = new Uint8Array(0);
  let length = 0;
  let offset = 0;
  const handle = (call: Call, body: Uint8Array | null): Response => {
    if (call.method === "POST") {
      length = Number(call.headers["Upload-Length"]);
      received = new Uint8Array(Math.min(length, 64 * 1024 * 1024));
      return new Response(null, {
        status: 201,
        headers: { Location: options.location ?? "/storage/v1/upload/resumable/up-1" },
      });
    }
    if (call.method === "HEAD")
      return new Response(null, { status: 200, headers: { "Upload-Offset": String(offset) } });
    if (Number(call.headers["Upload-Offset"]) !== offset) return new Response("offset mismatch", { status: 409 });
    if (body) received.set(body, offset);
    offset += body?.length ?? 0;
    return new Response(null, { status: 204, headers: { "Upload-Offset": String(offset) } });
  };
  const fetchFake = vi.fn(async (url: string, init: RequestInit) => {
    const body = init.body ? new Uint8Array(init.body as ArrayBuffer) : null;
    const call: Call = {
      method: init.method ?? "GET",
      url,
      headers: init.headers as Record<string, string>,
      length: body?.length ?? 0,
    };
    calls.push(call);
    const replaced = options.answer?.(call, calls.length);
    if (replaced instanceof Response) return replaced;
    const response = handle(call, body);
    if (replaced === "drop") throw new TypeError("Failed to fetch");
    return response;
  });
  vi.stubGlobal("fetch", fetchFake);
  return { calls, received: () => received, patches: () => calls.filter((c) => c.method === "PATCH") };
}

/** Whether the server holds exactly the fake disk's file. */
function holdsTheFile(bytes: Uint8Array, size: number): boolean {
  return bytes.length === size && bytes.every((byte, i) => byte === i % 251);
}

/** Runs the upload while the retry delays pass at once. */
async function run(size: number, progress?: (f: number) => void) {
  const result = uploadResumable(
    shell.invoke as unknown as Invoke,
    PATH,
    size,
    "user-1/obj/recording.ogg",
    "audio/ogg",
    progress,
  ).then(
    () => null,
    (error: unknown) => error,
  );
  await vi.runAllTimersAsync();
  return result;
}

describe("uploadResumable", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    shell.getSession.mockResolvedValue({ data: { session: { access_token: "tok" } } });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
    shell.invoke.mockReset();
  });

  it("creates the upload with the protocol headers and sends 6 MiB + 1 byte in two PATCHes", async () => {
    const size = CHUNK_SIZE_BYTES + 1;
    fakeDisk(size);
    const server = fakeServer();
    const progress: number[] = [];
    expect(await run(size, (f) => progress.push(f))).toBeNull();

    const [create] = server.calls;
    expect(create.url).toBe(`${ENDPOINT}/storage/v1/upload/resumable`);
    const meta = ["audio", "user-1/obj/recording.ogg", "audio/ogg", "3600"].map((v) => btoa(v));
    expect(create.headers).toEqual({
      Authorization: "Bearer tok",
      apikey: expect.any(String),
      "x-upsert": "true",
      "Upload-Length": String(size),
      "Upload-Metadata": `bucketName ${meta[0]},objectName ${meta[1]},contentType ${meta[2]},cacheControl ${meta[3]}`,
      "Tus-Resumable": "1.0.0",
    });
    expect(
      server.patches().map((c) => [c.url, c.headers["Upload-Offset"], c.length, c.headers["Content-Type"]]),
    ).toEqual([
      [`${ENDPOINT}/storage/v1/upload/resumable/up-1`, "0", CHUNK_SIZE_BYTES, "application/offset+octet-stream"],
      [`${ENDPOINT}/storage/v1/upload/resumable/up-1`, String(CHUNK_SIZE_BYTES), 1, "application/offset+octet-stream"],
    ]);
    expect(shell.invoke.mock.calls.map((c) => c[1])).toEqual([
      { path: PATH, offset: 0, length: CHUNK_SIZE_BYTES },
      { path: PATH, offset: CHUNK_SIZE_BYTES, length: 1 },
    ]);
    expect(holdsTheFile(server.received(), size)).toBe(true);
    expect(progress).toEqual([CHUNK_SIZE_BYTES / size, 1]);
  });

  it("reads the next chunk while a chunk is sent, one read ahead at most, the first while the upload is created", async () => {
    const size = 3 * CHUNK_SIZE_BYTES;
    fakeDisk(size);
    const readsAsked: string[] = [];
    const server = fakeServer({
      answer: (call) => {
        const offsets = shell.invoke.mock.calls.map((c) => (c[1] as { offset: number }).offset / CHUNK_SIZE_BYTES);
        readsAsked.push(
          `${call.method} ${call.headers["Upload-Offset"] ?? ""}: ${offsets.join(",")}`.replace(" :", ":"),
        );
        return undefined;
      },
    });
    expect(await run(size)).toBeNull();
    expect(readsAsked).toEqual([
      "POST: 0",
      "PATCH 0: 0,1",
      `PATCH ${CHUNK_SIZE_BYTES}: 0,1,2`,
      `PATCH ${2 * CHUNK_SIZE_BYTES}: 0,1,2`,
    ]);
    expect(holdsTheFile(server.received(), size)).toBe(true);
  });

  it("sends a file of exactly 6 MiB in one PATCH to an absolute Location, advancing without an offset header", async () => {
    fakeDisk(CHUNK_SIZE_BYTES);
    const server = fakeServer({
      location: "https://files.example.test/up/9",
      answer: (call) => (call.method === "PATCH" ? new Response(null, { status: 204 }) : undefined),
    });
    expect(await run(CHUNK_SIZE_BYTES)).toBeNull();
    expect(server.patches().map((c) => c.url)).toEqual(["https://files.example.test/up/9"]);
  });

  it("resumes from the server's offset when a chunk's answer was lost on a dropped connection", async () => {
    const size = 2 * CHUNK_SIZE_BYTES + 10;
    fakeDisk(size);
    const server = fakeServer({ answer: (_call, n) => (n === 3 ? "drop" : undefined) });
    expect(await run(size)).toBeNull();
    expect(server.calls.map((c) => `${c.method} ${c.headers["Upload-Offset"] ?? ""}`.trim())).toEqual([
      "POST",
      "PATCH 0",
      `PATCH ${CHUNK_SIZE_BYTES}`, // handled, answer lost
      `PATCH ${CHUNK_SIZE_BYTES}`, // the same request again: 409
      "HEAD",
      `PATCH ${2 * CHUNK_SIZE_BYTES}`,
    ]);
    expect(holdsTheFile(server.received(), size)).toBe(true);
  });

  it("ends successfully without sending the chunk when the HEAD after a 409 reports the whole file", async () => {
    fakeDisk(100);
    const server = fakeServer({
      answer: (call) => {
        if (call.method === "PATCH") return new Response("conflict", { status: 409 });
        if (call.method === "HEAD") return new Response(null, { status: 204, headers: { "Upload-Offset": "100" } });
        return undefined;
      },
    });
    const progress: number[] = [];
    expect(await run(100, (f) => progress.push(f))).toBeNull();
    expect(server.patches()).toHaveLength(1);
    expect(progress).toEqual([1]);
  });

  it("resyncs once after a 409, and fails when the chunk sent again meets 409 too", async () => {
    fakeDisk(100);
    // The server gives in after a few rounds: an upload that keeps resyncing ends "successfully" and fails the test.
    const server = fakeServer({
      answer: (call, n) => {
        if (n > 8) return new Response(null, { status: 204, headers: { "Upload-Offset": "100" } });
        if (call.method === "PATCH") return new Response("offset mismatch", { status: 409 });
        if (call.method === "HEAD") return new Response(null, { status: 200, headers: { "Upload-Offset": "0" } });
        return undefined;
      },
    });
    const error = (await run(100)) as Error;
    expect(server.calls.map((c) => `${c.method} ${c.headers["Upload-Offset"] ?? ""}`.trim())).toEqual([
      "POST",
      "PATCH 0",
      "HEAD",
      "PATCH 0",
    ]);
    expect(error?.message).toBe("TUS chunk failed at offset 0 (409): offset mismatch");
    expect(classifyUploadError(error)).toBe("Upload was interrupted. Please retry.");
  });

  it.each<[string, number, (call: Call) => Response | undefined, Disk, string, string]>([
    [
      "an upload the server lost after a 409",
      100,
      (call) =>
        call.method === "PATCH"
          ? new Response("", { status: 409 })
          : call.method === "HEAD"
            ? new Response(null, { status: 404 })
            : undefined,
      {},
      "TUS session lost after 409 at offset 0; restart upload",
      "Upload was interrupted. Please retry.",
    ],
    [
      "a creation refused with 503 (a 10 GiB file passes the size check)",
      UPLOAD_LIMIT_BYTES,
      (call) => (call.method === "POST" ? new Response("unavailable", { status: 503 }) : undefined),
      {},
      "TUS create failed (503): unavailable",
      "Upload service is having trouble. Please retry shortly.",
    ],
    [
      "a creation refused with 413",
      1048576 * 3,
      (call) => (call.method === "POST" ? new Response("too big", { status: 413 }) : undefined),
      {},
      "File too large (3.0 MB). Increase the global file size limit in Supabase Dashboard → Project Settings → Storage.",
      "File too large (3.0 MB). Increase the global file size limit in Supabase Dashboard → Project Settings → Storage.",
    ],
    [
      "a creation of a small file refused with 413",
      35_635,
      (call) => (call.method === "POST" ? new Response("too big", { status: 413 }) : undefined),
      {},
      "File too large (34.8 KB). Increase the global file size limit in Supabase Dashboard → Project Settings → Storage.",
      "File too large (34.8 KB). Increase the global file size limit in Supabase Dashboard → Project Settings → Storage.",
    ],
    [
      "a short chunk read",
      100,
      () => undefined,
      { shortAt: 0 },
      "Chunk read returned 99 bytes, expected 100. File may have changed on disk.",
      "Recording file not found on disk. It may have been moved or deleted.",
    ],
    [
      "a file gone from disk",
      CHUNK_SIZE_BYTES + 5,
      () => undefined,
      { goneAt: CHUNK_SIZE_BYTES },
      `Couldn't read chunk at offset ${CHUNK_SIZE_BYTES} (5 bytes). The file may have been moved or deleted.`,
      "Couldn't read the recording from disk. Please retry.",
    ],
    [
      "a chunk refused with 500 after the retries",
      100,
      (call) => (call.method === "PATCH" ? new Response("boom", { status: 500 }) : undefined),
      {},
      "TUS chunk failed at offset 0 (500): boom",
      "Upload service is having trouble. Please retry shortly.",
    ],
  ])("fails on %s", async (_name, size, answer, disk, message, classified) => {
    fakeDisk(size, disk);
    fakeServer({ answer });
    const error = (await run(size)) as Error;
    expect(error.message).toBe(message);
    expect(classifyUploadError(error)).toBe(classified);
  });

  it("refuses one byte over 10 GiB, and a missing session, before any request", async () => {
    const server = fakeServer();
    expect(((await run(UPLOAD_LIMIT_BYTES + 1)) as Error).message).toBe(
      "File too large (10.00 GB). The upload limit is 10 GB — split the recording or contact support.",
    );
    shell.getSession.mockResolvedValue({ data: { session: null } });
    expect(((await run(10)) as Error).message).toBe("Not authenticated");
    expect(server.calls).toEqual([]);
  });

  it("refuses an answer that does not move the offset forward instead of sending forever", async () => {
    fakeDisk(100);
    fakeServer({
      answer: (call) =>
        call.method === "PATCH" ? new Response(null, { status: 204, headers: { "Upload-Offset": "0" } }) : undefined,
    });
    expect(((await run(100)) as Error).message).toBe("TUS chunk failed at offset 0 (204): server reported offset 0");
  });
});

describe("storageEndpoint", () => {
  it.each([
    ["https://abcdefgh.supabase.co", "https://abcdefgh.storage.supabase.co"],
    ["https://abcdefgh.supabase.co/", "https://abcdefgh.storage.supabase.co"],
    ["http://127.0.0.1:54321", "http://127.0.0.1:54321"],
    ["https://backend.example.test/project", "https://backend.example.test/project"],
  ])("%s → %s", (project, storage) => {
    expect(storageEndpoint(project)).toBe(storage);
  });
});
