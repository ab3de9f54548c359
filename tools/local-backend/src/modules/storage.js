// The storage interface under /storage/v1: objects in buckets, resumable
// uploads (tus 1.0.0) and signed addresses. Callers are signed-in users; the
// row rules give each user the objects under the folder named by their id;
// a signed address lets anyone holding it read one object until it expires.
// Bytes are streamed to and from files (src/storage/files.js), never held
// whole in memory, and served whole or as one byte range.
import { open } from "node:fs/promises";
import busboy from "busboy";
import { identifyCaller } from "../caller.js";
import { UUID } from "../functions/values.js";
import { empty, HttpError, json } from "../http.js";
import { showsInline, UNTRUSTED_CONTENT } from "../storage/content-types.js";
import { fromPostgres, storageError } from "../storage/errors.js";
import { ICON_TYPE, iconFolder, readIcon } from "../storage/icons.js";
import { getObject, lookUp, putObject, removeObjects } from "../storage/objects.js";
import { byteRange } from "../storage/ranges.js";
import { expirySeconds, refusalOfToken, signedAddress } from "../storage/signed-urls.js";
import { advanceOwnUpload, createUpload, findOwnUpload, finishOwnUpload } from "../storage/uploads.js";

const TUS_VERSION = "1.0.0";
const RESUMABLE = "/storage/v1/upload/resumable";
const DECIMAL = /^\d+$/;
const BUCKET = /^[A-Za-z0-9._-]{1,63}$/;
// Control characters (NUL among them) have no place in a key, nor in Postgres text.
const CONTROL = /\p{Cc}/u;

const invalidName = () => storageError(400, "Invalid key", "The object name is not valid");
const tooLarge = (headers = {}) =>
  storageError(413, "Payload too large", "The object exceeded the maximum allowed size", {
    Connection: "close",
    ...headers,
  });

function checkedName(name) {
  if (typeof name !== "string" || name.length > 1024 || CONTROL.test(name)) throw invalidName();
  if (name.split("/").some((part) => part === "" || part === "." || part === "..")) throw invalidName();
  return name;
}

function checkedBucket(bucket) {
  if (typeof bucket !== "string" || !BUCKET.test(bucket))
    throw storageError(400, "Invalid Input", "The bucket name is not valid");
  return bucket;
}

function decodePath(text) {
  try {
    return checkedName(decodeURIComponent(text));
  } catch (error) {
    throw error instanceof URIError ? invalidName() : error;
  }
}

/** A header or form value kept as text, unless it holds control characters. */
const plainText = (value) => (typeof value === "string" && value && !CONTROL.test(value) ? value : null);

/** "key base64,key base64": the pairs of an Upload-Metadata header. */
export function parseUploadMetadata(header) {
  const pairs = {};
  for (const item of String(header ?? "").split(",")) {
    const [key, value = ""] = item.trim().split(" ");
    if (!key) continue;
    pairs[key] = Buffer.from(value, "base64").toString("utf8");
  }
  return pairs;
}

function tusHeaders(extra = {}) {
  return { "Tus-Resumable": TUS_VERSION, "Cache-Control": "no-store", ...extra };
}

function decimalHeader(req, name) {
  const text = req.headers[name.toLowerCase()];
  return typeof text === "string" && DECIMAL.test(text.trim()) ? Number(text.trim()) : null;
}

function objectHeaders(found) {
  const headers = {
    "Content-Type": found.content_type,
    "Content-Length": String(found.size),
    "Last-Modified": new Date(found.updated_at).toUTCString(),
    "Accept-Ranges": "bytes",
    ...UNTRUSTED_CONTENT,
  };
  if (found.cache_control) headers["Cache-Control"] = `max-age=${found.cache_control}`;
  return headers;
}

/**
 * An object opens in the browser only when its type is shown, never run:
 * audio, raster images and plain text. Anything else (HTML, SVG, scripts)
 * is an attachment, as is any object asked for with "?download" or
 * "?download=name"; the name is sent encoded, never as raw header text.
 */
function dispositionHeaders(url, name, contentType) {
  const asked = url.searchParams.has("download");
  if (!asked && showsInline(contentType)) return { "Content-Disposition": "inline" };
  const fileName = url.searchParams.get("download") || name.slice(name.lastIndexOf("/") + 1);
  return { "Content-Disposition": `attachment; filename*=UTF-8''${encodeURIComponent(fileName)}` };
}

export function storageModule({ db, settings, sessions, files }) {
  // Uploads with a chunk on its way: a second chunk for one of them is refused, not interleaved.
  const receiving = new Set();
  const icons = iconFolder(settings.webAppDir);

  async function signedInCaller(req) {
    let caller;
    try {
      caller = await identifyCaller(req, { settings, sessions });
    } catch (error) {
      throw storageError(error.status ?? 401, "Unauthorized", error.message);
    }
    if (!caller.userId) throw storageError(401, "Unauthorized", "A signed-in user is required");
    return caller;
  }

  async function asCaller(caller, fn) {
    try {
      return await db.asCaller(caller, fn);
    } catch (error) {
      throw fromPostgres(error);
    }
  }

  /** Plain statements that carry the row rules themselves (see uploads.js). */
  async function asService(fn) {
    try {
      return await fn(db);
    } catch (error) {
      throw fromPostgres(error);
    }
  }

  /**
   * Writes the row that names a new object file (write answers putObject's
   * answer); the file it replaced goes, and so does the new file when its row
   * cannot be written.
   */
  async function nameNewFile(fileId, write, undo = () => files.removeObjects([fileId])) {
    try {
      const result = await write();
      if (result.replacedFileId) await files.removeObjects([result.replacedFileId]);
      return result;
    } catch (error) {
      await undo();
      throw error;
    } finally {
      files.settle(fileId);
    }
  }

  function requireTus(req) {
    if (req.headers["tus-resumable"] !== TUS_VERSION) {
      throw storageError(412, "Precondition Failed", "Unsupported TUS version", { "Tus-Version": TUS_VERSION });
    }
  }

  // --- resumable uploads ---

  async function createResumable(req) {
    const caller = await signedInCaller(req);
    requireTus(req);
    const length = decimalHeader(req, "Upload-Length");
    if (length === null)
      throw storageError(400, "Invalid Input", "Upload-Length must be a whole number of bytes", tusHeaders());
    if (length > settings.storageFileSizeLimit) {
      throw storageError(413, "Payload too large", "The object exceeded the maximum allowed size", tusHeaders());
    }
    const meta = parseUploadMetadata(req.headers["upload-metadata"]);
    if (!meta.bucketName || !meta.objectName)
      throw storageError(400, "Invalid Input", "bucketName and objectName are required", tusHeaders());
    const bucket = checkedBucket(meta.bucketName);
    const name = checkedName(meta.objectName);
    const upsert = req.headers["x-upsert"] === "true";
    const contentType = plainText(meta.contentType) ?? "application/octet-stream";
    const cacheControl = plainText(meta.cacheControl);
    const upload = await asCaller(caller, (tx) =>
      createUpload(tx, { bucket, name, length, contentType, cacheControl, upsert }),
    );
    if (!upload) throw storageError(409, "Duplicate", "The resource already exists", tusHeaders());
    if (length === 0) await finishResumable(upload);
    return empty(201, tusHeaders({ Location: `${RESUMABLE}/${upload.id}`, "Upload-Offset": "0" }));
  }

  async function finishResumable(upload) {
    const fileId = await files.promoteUpload(upload.id);
    await nameNewFile(
      fileId,
      () => asService((service) => finishOwnUpload(service, upload, fileId)),
      () => files.demoteUpload(fileId, upload.id),
    );
  }

  function uploadId(ctx) {
    const id = ctx.params.id;
    if (!UUID.test(id)) throw storageError(404, "Not Found", "Upload not found", tusHeaders());
    return id;
  }

  async function headResumable(req, ctx) {
    const caller = await signedInCaller(req);
    requireTus(req);
    const id = uploadId(ctx);
    const upload = await asService((service) => findOwnUpload(service, id, caller.userId));
    if (!upload) return empty(404, tusHeaders());
    return empty(
      200,
      tusHeaders({ "Upload-Offset": String(upload.upload_offset), "Upload-Length": String(upload.upload_length) }),
    );
  }

  async function patchResumable(req, ctx) {
    const caller = await signedInCaller(req);
    requireTus(req);
    const id = uploadId(ctx);
    if (req.headers["content-type"] !== "application/offset+octet-stream") {
      throw storageError(
        415,
        "Unsupported Media Type",
        "Content-Type must be application/offset+octet-stream",
        tusHeaders(),
      );
    }
    const offset = decimalHeader(req, "Upload-Offset");
    if (offset === null)
      throw storageError(400, "Invalid Input", "Upload-Offset must be a whole number of bytes", tusHeaders());
    if (receiving.has(id))
      throw storageError(409, "Conflict", "Another chunk of this upload is on its way", tusHeaders());
    receiving.add(id);
    try {
      const upload = await asService((service) => findOwnUpload(service, id, caller.userId));
      if (!upload) throw storageError(404, "Not Found", "Upload not found", tusHeaders());
      const current = Number(upload.upload_offset);
      const length = Number(upload.upload_length);
      // A finished upload takes nothing more; its offset tells the client it is complete.
      if (upload.finished)
        throw storageError(
          409,
          "Conflict",
          "The upload is already complete",
          tusHeaders({ "Upload-Offset": String(current) }),
        );
      if (offset !== current) {
        throw storageError(
          409,
          "Conflict",
          `Upload-Offset ${offset} does not match the upload's offset ${current}`,
          tusHeaders({ "Upload-Offset": String(current) }),
        );
      }
      const remaining = length - current;
      const pastLength = () =>
        storageError(
          413,
          "Payload too large",
          "The chunk goes past Upload-Length",
          tusHeaders({ Connection: "close" }),
        );
      if (decimalHeader(req, "Content-Length") > remaining) throw pastLength();
      let written;
      try {
        written = await files.appendUpload(id, current, req, remaining);
      } catch (error) {
        if (error.status === 413) throw pastLength();
        if (error instanceof HttpError) Object.assign(error.headers, tusHeaders());
        throw error;
      }
      const reached = current + written;
      if (reached === length) await finishResumable(upload);
      else if (!(await asService((service) => advanceOwnUpload(service, upload, reached))))
        throw storageError(409, "Conflict", "The upload's offset moved meanwhile", tusHeaders());
      return empty(204, tusHeaders({ "Upload-Offset": String(reached) }));
    } finally {
      receiving.delete(id);
    }
  }

  // --- objects ---

  /** Streams the body (raw, or the file of a multipart form) into a new file: { fileId, size, contentType, cacheControl }. */
  async function receiveObject(req) {
    const limit = settings.storageFileSizeLimit;
    const type = req.headers["content-type"] ?? "";
    if (!type.startsWith("multipart/form-data")) {
      if (decimalHeader(req, "Content-Length") > limit) throw tooLarge();
      const cache = /max-age=(\d+)/.exec(req.headers["cache-control"] ?? "");
      const written = await files.writeObject(req, limit);
      return {
        ...written,
        contentType: plainText(type) ?? "application/octet-stream",
        cacheControl: cache ? cache[1] : null,
      };
    }
    const unreadable = () => storageError(400, "Invalid Input", "The multipart body cannot be read");
    return new Promise((resolve, reject) => {
      let parser;
      try {
        parser = busboy({ headers: req.headers, limits: { files: 1, fields: 20, fieldSize: 64 * 1024 } });
      } catch {
        reject(unreadable());
        return;
      }
      const fields = {};
      let writing = null;
      parser.on("field", (name, value) => {
        fields[name] = value;
      });
      parser.on("file", (name, stream, info) => {
        writing = files
          .writeObject(stream, limit)
          .then((written) => ({ ...written, contentType: plainText(info.mimeType) ?? "application/octet-stream" }));
        // After a refusal the rest of this file is read and dropped.
        writing.catch(() => stream.resume());
      });
      parser.on("error", () => reject(unreadable()));
      parser.on("close", () => {
        if (!writing) {
          reject(storageError(400, "Invalid Input", "The multipart body holds no file"));
          return;
        }
        writing.then((written) => resolve({ ...written, cacheControl: plainText(fields.cacheControl) }), reject);
      });
      req.on("error", () =>
        reject(storageError(400, "Invalid Input", "The request body ended before it was complete")),
      );
      req.pipe(parser);
    });
  }

  async function uploadObject(req, ctx) {
    const caller = await signedInCaller(req);
    const bucket = checkedBucket(ctx.params.bucket);
    const name = decodePath(ctx.params.name);
    const upsert = req.method === "PUT" || req.headers["x-upsert"] === "true";
    const check = async (tx) => {
      const found = await lookUp(tx, bucket, name);
      if (!found.bucket) throw storageError(404, "Bucket not found", "Bucket not found");
      if (req.method === "PUT" && !found.object) throw storageError(404, "not_found", "Object not found");
    };
    // Refusals that need no bytes come before the body is read.
    await asCaller(caller, check);
    const received = await receiveObject(req);
    const { id } = await nameNewFile(received.fileId, () =>
      asCaller(caller, async (tx) => {
        if (req.method === "PUT") await check(tx);
        return putObject(tx, { owner: caller.userId, bucket, name, ...received, upsert });
      }),
    );
    return json(200, { Id: id, Key: `${bucket}/${name}` });
  }

  async function findObject(req, ctx) {
    const caller = await signedInCaller(req);
    const bucket = checkedBucket(ctx.params.bucket);
    const name = decodePath(ctx.params.name);
    const found = await asCaller(caller, (tx) => getObject(tx, bucket, name));
    if (!found) throw storageError(404, "not_found", "Object not found");
    return found;
  }

  /** The object's bytes, whole or the one range asked for (206), or 416 past its end. */
  async function serveObject(req, found, extraHeaders = {}) {
    const size = Number(found.size);
    const headers = { ...objectHeaders(found), ...extraHeaders };
    const range = byteRange(req.headers.range, size);
    if (range === "unsatisfiable") {
      throw storageError(416, "InvalidRange", "The requested range is not satisfiable", {
        "Content-Range": `bytes */${size}`,
        "Accept-Ranges": "bytes",
      });
    }
    if (req.method === "HEAD") return empty(200, headers);
    // Opened before answering: an object removed meanwhile is simply not found.
    const handle = await open(files.objectPath(found.file_id)).catch(() => {
      throw storageError(404, "not_found", "Object not found");
    });
    if (!range) return { status: 200, headers, stream: handle.createReadStream() };
    const partial = {
      ...headers,
      "Content-Length": String(range.end - range.start + 1),
      "Content-Range": `bytes ${range.start}-${range.end}/${size}`,
    };
    return { status: 206, headers: partial, stream: handle.createReadStream({ start: range.start, end: range.end }) };
  }

  async function downloadObject(req, ctx) {
    const found = await findObject(req, ctx);
    return serveObject(req, found, dispositionHeaders(ctx.url, decodePath(ctx.params.name), found.content_type));
  }

  // --- signed addresses ---

  function requestedExpiry(body) {
    const seconds = expirySeconds(body?.expiresIn);
    if (seconds === null)
      throw storageError(400, "Invalid Input", "expiresIn must be a whole number of seconds above 0");
    return seconds;
  }

  async function jsonBody(ctx) {
    try {
      return JSON.parse((await ctx.body()).toString("utf8") || "{}");
    } catch {
      throw storageError(400, "Invalid Input", "The body is not JSON");
    }
  }

  /** Signs an address for each name the caller may read; null for the others. */
  async function signNames(caller, bucket, names, expiresIn) {
    const visible = await asCaller(caller, async (tx) => {
      const found = new Set();
      for (const name of names) if (await getObject(tx, bucket, name)) found.add(name);
      return found;
    });
    return names.map((name) =>
      visible.has(name) ? signedAddress({ bucket, name, expiresIn, secret: settings.jwtSecret }) : null,
    );
  }

  async function signObject(req, ctx) {
    const caller = await signedInCaller(req);
    const bucket = checkedBucket(ctx.params.bucket);
    const name = decodePath(ctx.params.name);
    const expiresIn = requestedExpiry(await jsonBody(ctx));
    const [signedURL] = await signNames(caller, bucket, [name], expiresIn);
    if (!signedURL) throw storageError(404, "not_found", "Object not found");
    return json(200, { signedURL });
  }

  async function signObjects(req, ctx) {
    const caller = await signedInCaller(req);
    const bucket = checkedBucket(ctx.params.bucket);
    const body = await jsonBody(ctx);
    const expiresIn = requestedExpiry(body);
    if (!Array.isArray(body.paths) || !body.paths.every((p) => typeof p === "string"))
      throw storageError(400, "Invalid Input", "paths must be a list of object names");
    const names = body.paths.map(checkedName);
    const signed = await signNames(caller, bucket, names, expiresIn);
    return json(
      200,
      names.map((path, i) => ({
        path,
        signedURL: signed[i],
        error: signed[i] ? null : "Either the object does not exist or you do not have access to it",
      })),
    );
  }

  /** GET and HEAD of a signed address: no key or session, only the token. */
  async function readSigned(req, ctx) {
    const bucket = checkedBucket(ctx.params.bucket);
    const name = decodePath(ctx.params.name);
    const refusal = refusalOfToken({
      token: ctx.url.searchParams.get("token"),
      bucket,
      name,
      secret: settings.jwtSecret,
    });
    if (refusal) throw storageError(400, refusal.error, refusal.message);
    const found = await asService((service) => getObject(service, bucket, name));
    if (!found) throw storageError(404, "not_found", "Object not found");
    return serveObject(req, found, dispositionHeaders(ctx.url, name, found.content_type));
  }

  /** GET and HEAD of a public object: no key or session. The one public bucket here is "icons". */
  async function readPublic(req, ctx) {
    const bucket = checkedBucket(ctx.params.bucket);
    const name = decodePath(ctx.params.name);
    const bytes = bucket === "icons" ? await readIcon(icons, name) : null;
    if (!bytes) throw storageError(404, "not_found", "Object not found");
    const headers = {
      "Content-Type": ICON_TYPE,
      "Content-Length": String(bytes.length),
      "Cache-Control": "max-age=3600",
      ...UNTRUSTED_CONTENT,
    };
    return { status: 200, headers, body: bytes };
  }

  async function removeList(req, ctx) {
    const caller = await signedInCaller(req);
    const bucket = checkedBucket(ctx.params.bucket);
    const body = await jsonBody(ctx);
    if (!Array.isArray(body?.prefixes) || !body.prefixes.every((p) => typeof p === "string" && !CONTROL.test(p))) {
      throw storageError(400, "Invalid Input", "prefixes must be a list of object names");
    }
    const rows = await asCaller(caller, (tx) => removeObjects(tx, bucket, body.prefixes));
    await files.removeObjects(rows.map((row) => row.file_id));
    return json(
      200,
      rows.map((row) => ({
        id: row.id,
        bucket_id: bucket,
        name: row.name,
        created_at: row.created_at,
        updated_at: row.updated_at,
      })),
    );
  }

  return [
    { methods: ["POST"], pattern: RESUMABLE, handler: createResumable },
    { methods: ["HEAD"], pattern: `${RESUMABLE}/:id`, handler: headResumable },
    { methods: ["PATCH"], pattern: `${RESUMABLE}/:id`, handler: patchResumable },
    { methods: ["POST"], pattern: "/storage/v1/object/sign/:bucket/*name", handler: signObject },
    { methods: ["GET", "HEAD"], pattern: "/storage/v1/object/sign/:bucket/*name", handler: readSigned },
    { methods: ["POST"], pattern: "/storage/v1/object/sign/:bucket", handler: signObjects },
    { methods: ["GET", "HEAD"], pattern: "/storage/v1/object/authenticated/:bucket/*name", handler: downloadObject },
    { methods: ["GET", "HEAD"], pattern: "/storage/v1/object/public/:bucket/*name", handler: readPublic },
    { methods: ["DELETE"], pattern: "/storage/v1/object/:bucket", handler: removeList },
    { methods: ["POST", "PUT"], pattern: "/storage/v1/object/:bucket/*name", handler: uploadObject },
    { methods: ["GET", "HEAD"], pattern: "/storage/v1/object/:bucket/*name", handler: downloadObject },
  ];
}
