// Writes an answer that is not a stream. A refusal often comes before its
// request's body has arrived (it needs no bytes, or it is met partway).
// Closing the connection then, while the client still sends, makes the
// client's system meet the late bytes with a reset, and the client never
// reads its answer. So the answer goes out whole at once, with its length,
// the rest of the body is read and dropped, and only then does the response
// end, as a lingering close does. A body that goes on past DISCARD_BYTES or
// DISCARD_MS loses its connection.
/** @internal */
export const DISCARD_BYTES = 64 * 1024 * 1024;
const DISCARD_MS = 5000;

const hasLength = (headers) => Object.keys(headers).some((name) => name.toLowerCase() === "content-length");

/** Resolves once the response has ended. `body` is undefined for HEAD. */
export function endAnswer(req, res, status, headers, body) {
  if (req.complete) {
    res.writeHead(status, headers);
    res.end(body);
    return Promise.resolve();
  }
  const text = body ?? "";
  const bodyless = body === undefined || status === 204 || status === 304;
  res.writeHead(
    status,
    bodyless || hasLength(headers) ? headers : { ...headers, "Content-Length": String(Buffer.byteLength(text)) },
  );
  if (!bodyless && text.length) res.write(text);
  return new Promise((resolve) => {
    let left = DISCARD_BYTES;
    const finish = (cut) => {
      clearTimeout(timer);
      req.off("data", onData).off("end", onEnd).off("close", onEnd);
      res.end(() => {
        if (cut) req.socket?.destroy();
      });
      resolve();
    };
    const timer = setTimeout(() => finish(true), DISCARD_MS).unref();
    const onData = (chunk) => {
      left -= chunk.length;
      if (left < 0) finish(true);
    };
    const onEnd = () => finish(false);
    req.on("data", onData).once("end", onEnd).once("close", onEnd);
    req.resume();
  });
}
