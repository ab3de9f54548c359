// Resumable uploads under /storage/v1/upload/resumable (tus 1.0.0): POST
// creates an upload, HEAD tells its offset, PATCH appends one chunk at that
// offset. Each chunk is appended to the upload's file (src/storage/files.js),
// which becomes the object when its last byte arrives.
import { UUID } from "../functions/values.js";
import { empty, HttpError } from "../http.js";
import { storageAccess } from "../storage/access.js";
import { storageError } from "../storage/errors.js";
import { checkedBucket, checkedName, decimalHeader, plainText } from "../storage/request-values.js";
import { advanceOwnUpload, createUpload, findOwnUpload, finishOwnUpload } from "../storage/uploads.js";

const TUS_VERSION = "1.0.0";
const RESUMABLE = "/storage/v1/upload/resumable";

/** "key base64,key base64": the pairs of an Upload-Metadata header. */
function parseUploadMetadata(header) {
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

function requireTus(req) {
  if (req.headers["tus-resumable"] !== TUS_VERSION) {
    throw storageError(412, "Precondition Failed", "Unsupported TUS version", { "Tus-Version": TUS_VERSION });
  }
}

function uploadId(ctx) {
  const id = ctx.params.id;
  if (!UUID.test(id)) throw storageError(404, "Not Found", "Upload not found", tusHeaders());
  return id;
}

export function resumableUploadsModule(context) {
  const { settings, files } = context;
  const { signedInCaller, asCaller, asService, nameNewFile } = storageAccess(context);
  // Uploads with a chunk on its way: a second chunk for one of them is refused, not interleaved.
  const receiving = new Set();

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

  return [
    { methods: ["POST"], pattern: RESUMABLE, handler: createResumable },
    { methods: ["HEAD"], pattern: `${RESUMABLE}/:id`, handler: headResumable },
    { methods: ["PATCH"], pattern: `${RESUMABLE}/:id`, handler: patchResumable },
  ];
}
