// The storage interface under /storage/v1: objects in buckets and resumable
// uploads (tus 1.0.0). Callers are signed-in users; the row rules give each
// user the objects under the folder named by their id.
import { identifyCaller } from "../caller.js";
import { empty, json } from "../http.js";
import { storageError, fromPostgres } from "../storage/errors.js";
import { bucketExists, getObject, objectExists, putObject, removeObjects } from "../storage/objects.js";
import { appendPart, createUpload, finishUpload, findUpload } from "../storage/uploads.js";

const TUS_VERSION = "1.0.0";
const RESUMABLE = "/storage/v1/upload/resumable";
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const DECIMAL = /^\d+$/;

const invalidName = () => storageError(400, "Invalid key", "The object name is not valid");

function checkedName(name) {
  if (typeof name !== "string" || name.split("/").some((part) => part === "" || part === "." || part === "..")) throw invalidName();
  return name;
}

function decodePath(text) {
  try {
    return checkedName(decodeURIComponent(text));
  } catch (error) {
    throw error instanceof URIError ? invalidName() : error;
  }
}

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

export function storageModule({ db, settings }) {
  function signedInCaller(req) {
    let caller;
    try {
      caller = identifyCaller(req, settings);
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

  function requireTus(req) {
    if (req.headers["tus-resumable"] !== TUS_VERSION) {
      throw storageError(412, "Precondition Failed", "Unsupported TUS version", { "Tus-Version": TUS_VERSION });
    }
  }

  // --- resumable uploads ---

  async function createResumable(req) {
    const caller = signedInCaller(req);
    requireTus(req);
    const length = decimalHeader(req, "Upload-Length");
    if (length === null) throw storageError(400, "Invalid Input", "Upload-Length must be a whole number of bytes", tusHeaders());
    if (length > settings.storageFileSizeLimit) {
      throw storageError(413, "Payload too large", "The object exceeded the maximum allowed size", tusHeaders());
    }
    const meta = parseUploadMetadata(req.headers["upload-metadata"]);
    if (!meta.bucketName || !meta.objectName) throw storageError(400, "Invalid Input", "bucketName and objectName are required", tusHeaders());
    const name = checkedName(meta.objectName);
    const upsert = req.headers["x-upsert"] === "true";
    const id = await asCaller(caller, async (tx) => {
      if (!(await bucketExists(tx, meta.bucketName))) throw storageError(404, "Bucket not found", "Bucket not found");
      if (!upsert && (await objectExists(tx, meta.bucketName, name))) throw storageError(409, "Duplicate", "The resource already exists");
      const upload = await createUpload(tx, {
        bucket: meta.bucketName,
        name,
        length,
        contentType: meta.contentType || "application/octet-stream",
        cacheControl: meta.cacheControl ?? null,
        upsert,
      });
      if (length === 0) await finishUpload(tx, upload);
      return upload.id;
    });
    return empty(201, tusHeaders({ Location: `${RESUMABLE}/${id}`, "Upload-Offset": "0" }));
  }

  function uploadId(ctx) {
    const id = ctx.params.id;
    if (!UUID.test(id)) throw storageError(404, "Not Found", "Upload not found", tusHeaders());
    return id;
  }

  async function headResumable(req, ctx) {
    const caller = signedInCaller(req);
    requireTus(req);
    const id = uploadId(ctx);
    const upload = await asCaller(caller, (tx) => findUpload(tx, id));
    if (!upload) return empty(404, tusHeaders());
    return empty(200, tusHeaders({ "Upload-Offset": String(upload.upload_offset), "Upload-Length": String(upload.upload_length) }));
  }

  async function patchResumable(req, ctx) {
    const caller = signedInCaller(req);
    requireTus(req);
    const id = uploadId(ctx);
    if (req.headers["content-type"] !== "application/offset+octet-stream") {
      throw storageError(415, "Unsupported Media Type", "Content-Type must be application/offset+octet-stream", tusHeaders());
    }
    const offset = decimalHeader(req, "Upload-Offset");
    if (offset === null) throw storageError(400, "Invalid Input", "Upload-Offset must be a whole number of bytes", tusHeaders());
    const bytes = await ctx.body();
    const next = await asCaller(caller, async (tx) => {
      const upload = await findUpload(tx, id);
      if (!upload) throw storageError(404, "Not Found", "Upload not found", tusHeaders());
      const current = Number(upload.upload_offset);
      const length = Number(upload.upload_length);
      if (offset !== current) throw storageError(409, "Conflict", `Upload-Offset ${offset} does not match the upload's offset ${current}`, tusHeaders());
      if (current + bytes.length > length) throw storageError(413, "Payload too large", "The chunk goes past Upload-Length", tusHeaders());
      const reached = await appendPart(tx, upload, bytes);
      if (reached === length) await finishUpload(tx, upload);
      return reached;
    });
    return empty(204, tusHeaders({ "Upload-Offset": String(next) }));
  }

  // --- objects ---

  async function readUpload(req, ctx) {
    const raw = await ctx.body();
    const type = req.headers["content-type"] ?? "";
    if (!type.startsWith("multipart/form-data")) {
      const cache = /max-age=(\d+)/.exec(req.headers["cache-control"] ?? "");
      return { content: raw, contentType: type || "application/octet-stream", cacheControl: cache ? cache[1] : null };
    }
    let form;
    try {
      form = await new Response(raw, { headers: { "content-type": type } }).formData();
    } catch {
      throw storageError(400, "Invalid Input", "The multipart body cannot be read");
    }
    const file = [...form.values()].find((value) => typeof value === "object" && value !== null && "arrayBuffer" in value);
    if (!file) throw storageError(400, "Invalid Input", "The multipart body holds no file");
    const cacheControl = form.get("cacheControl");
    return {
      content: Buffer.from(await file.arrayBuffer()),
      contentType: file.type || "application/octet-stream",
      cacheControl: typeof cacheControl === "string" ? cacheControl : null,
    };
  }

  async function uploadObject(req, ctx) {
    const caller = signedInCaller(req);
    const bucket = ctx.params.bucket;
    const name = decodePath(ctx.params.name);
    const upload = await readUpload(req, ctx);
    const upsert = req.method === "PUT" || req.headers["x-upsert"] === "true";
    const id = await asCaller(caller, async (tx) => {
      if (!(await bucketExists(tx, bucket))) throw storageError(404, "Bucket not found", "Bucket not found");
      if (req.method === "PUT" && !(await objectExists(tx, bucket, name))) throw storageError(404, "not_found", "Object not found");
      return putObject(tx, { bucket, name, ...upload, upsert });
    });
    return json(200, { Id: id, Key: `${bucket}/${name}` });
  }

  async function downloadObject(req, ctx) {
    const caller = signedInCaller(req);
    const name = decodePath(ctx.params.name);
    const found = await asCaller(caller, (tx) => getObject(tx, ctx.params.bucket, name));
    if (!found) throw storageError(404, "not_found", "Object not found");
    const headers = { "Content-Type": found.content_type, "Content-Length": String(found.size) };
    if (found.cache_control) headers["Cache-Control"] = `max-age=${found.cache_control}`;
    return { status: 200, headers, body: Buffer.from(found.content) };
  }

  async function removeList(req, ctx) {
    const caller = signedInCaller(req);
    let body;
    try {
      body = JSON.parse((await ctx.body()).toString("utf8") || "{}");
    } catch {
      throw storageError(400, "Invalid Input", "The body is not JSON");
    }
    if (!Array.isArray(body.prefixes) || !body.prefixes.every((p) => typeof p === "string")) {
      throw storageError(400, "Invalid Input", "prefixes must be a list of object names");
    }
    const rows = await asCaller(caller, (tx) => removeObjects(tx, ctx.params.bucket, body.prefixes));
    return json(200, rows.map((row) => ({ ...row, bucket_id: ctx.params.bucket })));
  }

  return [
    { methods: ["POST"], pattern: RESUMABLE, handler: createResumable },
    { methods: ["HEAD"], pattern: `${RESUMABLE}/:id`, handler: headResumable },
    { methods: ["PATCH"], pattern: `${RESUMABLE}/:id`, handler: patchResumable },
    { methods: ["GET"], pattern: "/storage/v1/object/authenticated/:bucket/*name", handler: downloadObject },
    { methods: ["DELETE"], pattern: "/storage/v1/object/:bucket", handler: removeList },
    { methods: ["POST", "PUT"], pattern: "/storage/v1/object/:bucket/*name", handler: uploadObject },
    { methods: ["GET"], pattern: "/storage/v1/object/:bucket/*name", handler: downloadObject },
  ];
}
