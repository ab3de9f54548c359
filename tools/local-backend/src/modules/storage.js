// The storage interface under /storage/v1: objects in buckets and signed
// addresses (resumable uploads are resumable-uploads.js). Callers are
// signed-in users; the row rules give each user the objects under the folder
// named by their id; a signed address lets anyone holding it read one object
// until it expires. Bytes are streamed to and from files
// (src/storage/files.js), never held whole in memory, and served whole or as
// one byte range.
import { open } from "node:fs/promises";
import busboy from "busboy";
import { empty, json } from "../http.js";
import { storageAccess } from "../storage/access.js";
import { showsInline, storedContentType, UNTRUSTED_CONTENT } from "../storage/content-types.js";
import { storageError } from "../storage/errors.js";
import { ICON_TYPE, iconFolder, readIcon } from "../storage/icons.js";
import { getObject, lookUp, putObject, removeObjects } from "../storage/objects.js";
import { byteRange } from "../storage/ranges.js";
import {
  checkedBucket,
  checkedName,
  decimalHeader,
  decodePath,
  holdsControl,
  plainText,
} from "../storage/request-values.js";
import { expirySeconds, refusalOfToken, signedAddress } from "../storage/signed-urls.js";

const tooLarge = (headers = {}) =>
  storageError(413, "Payload too large", "The object exceeded the maximum allowed size", {
    Connection: "close",
    ...headers,
  });

function objectHeaders(found) {
  const headers = {
    "Content-Type": storedContentType(found.content_type),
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

export function storageModule(context) {
  const { settings, files } = context;
  const { signedInCaller, asCaller, asService, nameNewFile } = storageAccess(context);
  const icons = iconFolder(settings.webAppDir);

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
    if (!Array.isArray(body?.prefixes) || !body.prefixes.every((p) => typeof p === "string" && !holdsControl(p))) {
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
