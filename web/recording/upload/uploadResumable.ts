// Resumable upload (tus 1.0.0) of a local recording file into bucket "audio",
// read from disk and sent one 6 MiB chunk at a time.

import { fetchWithRetry } from "../../common/server/fetchWithRetry";
import { formatFileSize } from "../../common/text/formats";
import { authorisedHeaders } from "../../shell/authorisedRequest";
import { commands } from "../../shell/catalogue";
import { backendUrl } from "../../shell/config";
import type { Invoke } from "../../shell/native";
import type { UploadProgress } from "./types";

/** @internal */
export const CHUNK_SIZE_BYTES = 6 * 1024 * 1024;
const GIB = 1024 * 1024 * 1024;
/** @internal */
export const UPLOAD_LIMIT_BYTES = 10 * GIB;
const TUS_VERSION = "1.0.0";
const RESUMABLE_PATH = "/storage/v1/upload/resumable";
const HOSTED_DOMAIN = ".supabase.co";

/**
 * Where storage requests go: the hosted project's direct storage host, any other endpoint unchanged.
 * @internal
 */
export function storageEndpoint(projectUrl: string = backendUrl): string {
  try {
    const url = new URL(projectUrl);
    if (url.hostname.endsWith(HOSTED_DOMAIN)) {
      const project = url.hostname.slice(0, -HOSTED_DOMAIN.length);
      url.hostname = `${project}.storage${HOSTED_DOMAIN}`;
      return url.origin;
    }
  } catch {
    // Not an absolute address: used as it stands.
  }
  return projectUrl;
}

function base64(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary);
}

function uploadMetadata(objectPath: string, mimeType: string): string {
  const pairs: Array<[string, string]> = [
    ["bucketName", "audio"],
    ["objectName", objectPath],
    ["contentType", mimeType],
    ["cacheControl", "3600"],
  ];
  return pairs.map(([key, value]) => `${key} ${base64(value)}`).join(",");
}

async function bodyText(response: Response): Promise<string> {
  try {
    return await response.text();
  } catch {
    return "";
  }
}

async function readChunk(invoke: Invoke, path: string, offset: number, length: number): Promise<ArrayBuffer> {
  const answer = await invoke(commands.readRecordingFileChunk, { path, offset, length });
  const count = answer ? answer.byteLength : 0;
  if (count === 0) {
    throw new Error(
      `Couldn't read chunk at offset ${offset} (${length} bytes). The file may have been moved or deleted.`,
    );
  }
  if (count !== length)
    throw new Error(`Chunk read returned ${count} bytes, expected ${length}. File may have changed on disk.`);
  return answer as ArrayBuffer;
}

/**
 * The chunk reads of one file: the next chunk is read while the current one
 * is sent, so the file's reads and the requests overlap. At most two chunks
 * are held: the one on its way and the one read ahead.
 */
function chunkReader(invoke: Invoke, path: string, fileSize: number) {
  let ahead: { offset: number; bytes: Promise<ArrayBuffer> } | null = null;
  const start = (at: number) => readChunk(invoke, path, at, Math.min(CHUNK_SIZE_BYTES, fileSize - at));
  return {
    /** The chunk at `at`: the read started ahead when it was of that offset, else a new one. */
    take(at: number): Promise<ArrayBuffer> {
      const bytes = ahead?.offset === at ? ahead.bytes : start(at);
      ahead = null;
      return bytes;
    },
    /** Starts reading the chunk at `at`; nothing at the end of the file. */
    readAhead(at: number): void {
      if (at >= fileSize) return;
      const bytes = start(at);
      // Its failure counts once the chunk is taken; until then it is not unhandled.
      bytes.catch(() => undefined);
      ahead = { offset: at, bytes };
    },
  };
}

function headerOffset(response: Response): number | null {
  const text = response.headers.get("Upload-Offset");
  if (text === null || !/^\d+$/.test(text.trim())) return null;
  return Number(text.trim());
}

/** The server's offset of an upload, or null when it no longer knows the upload. */
async function serverOffset(uploadUrl: string, auth: Record<string, string>): Promise<number | null> {
  const response = await fetchWithRetry(
    uploadUrl,
    { method: "HEAD", headers: { ...auth, "Tus-Resumable": TUS_VERSION } },
    "TUS HEAD (stream)",
  );
  if (response.status === 404 || response.status === 410) return null;
  if (response.status !== 200 && response.status !== 204) {
    console.warn(`[upload] TUS HEAD (stream) returned ${response.status} (expected 200/204)`);
    return null;
  }
  return headerOffset(response);
}

/**
 * Uploads the file at `localPath` (of `fileSize` bytes, read through the
 * shell's `invoke`) to `objectPath` in bucket "audio". A file above the limit
 * is refused before any request. Every call starts a new upload; progress is
 * reported as a fraction.
 */
export async function uploadResumable(
  invoke: Invoke,
  localPath: string,
  fileSize: number,
  objectPath: string,
  mimeType: string,
  onProgress?: UploadProgress,
): Promise<void> {
  if (fileSize > UPLOAD_LIMIT_BYTES) {
    const gb = (fileSize / GIB).toFixed(2);
    throw new Error(
      `File too large (${gb} GB). The upload limit is ${UPLOAD_LIMIT_BYTES / GIB} GB — split the recording or contact support.`,
    );
  }
  const auth = await authorisedHeaders("keyAndBearer");
  if (!auth) throw new Error("Not authenticated");
  const endpoint = storageEndpoint();
  const chunks = chunkReader(invoke, localPath, fileSize);
  // The first chunk is read while the upload is created.
  chunks.readAhead(0);

  const created = await fetchWithRetry(
    `${endpoint}${RESUMABLE_PATH}`,
    {
      method: "POST",
      headers: {
        ...auth,
        "x-upsert": "true",
        "Upload-Length": String(fileSize),
        "Upload-Metadata": uploadMetadata(objectPath, mimeType),
        "Tus-Resumable": TUS_VERSION,
      },
    },
    "TUS create (stream)",
  );
  if (created.status !== 201) {
    const body = await bodyText(created);
    console.error(`[upload] TUS create (stream) failed: status=${created.status} body=${body}`);
    if (created.status === 413) {
      throw new Error(
        `File too large (${formatFileSize(fileSize)}). Increase the global file size limit in Supabase Dashboard → Project Settings → Storage.`,
      );
    }
    throw new Error(`TUS create failed (${created.status}): ${body}`);
  }
  const location = created.headers.get("Location");
  if (!location) throw new Error("No Location header in TUS response");
  const uploadUrl = location.startsWith("/") ? `${endpoint}${location}` : location;

  const report = (fraction: number) => onProgress?.(fraction);
  let offset = 0;
  while (offset < fileSize) {
    const end = Math.min(offset + CHUNK_SIZE_BYTES, fileSize);
    const bytes = await chunks.take(offset);
    chunks.readAhead(end);
    const patch = (label: string) =>
      fetchWithRetry(
        uploadUrl,
        {
          method: "PATCH",
          headers: {
            ...auth,
            "Upload-Offset": String(offset),
            "Content-Type": "application/offset+octet-stream",
            "Tus-Resumable": TUS_VERSION,
          },
          body: bytes,
        },
        label,
      );
    let response = await patch(`TUS PATCH (stream) offset=${offset}`);
    if (response.status === 409) {
      console.warn(`[upload] TUS 409 (stream) at offset ${offset} — resyncing via HEAD…`);
      const known = await serverOffset(uploadUrl, auth);
      if (known === null) throw new Error(`TUS session lost after 409 at offset ${offset}; restart upload`);
      if (known >= fileSize) {
        report(1);
        return;
      }
      if (known > offset) {
        offset = known;
        report(offset / fileSize);
        continue;
      }
      response = await patch(`TUS PATCH (stream resync) offset=${offset}`);
    }
    if (response.status !== 204) {
      const body = await bodyText(response);
      console.error(
        `[upload] TUS chunk failed: offset=${offset} fileSize=${fileSize} status=${response.status} body=${body}`,
      );
      throw new Error(`TUS chunk failed at offset ${offset} (${response.status}): ${body}`);
    }
    const next = headerOffset(response) ?? end;
    // A response that does not move the offset forward (or past the end) would
    // resend forever or report more than was sent.
    if (next <= offset || next > fileSize) {
      throw new Error(`TUS chunk failed at offset ${offset} (${response.status}): server reported offset ${next}`);
    }
    offset = next;
    report(offset / fileSize);
  }
}
