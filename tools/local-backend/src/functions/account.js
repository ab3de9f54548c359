// "submit-feedback" (creates a support ticket) and "delete-account"; both
// act for the signed-in caller only.
import { json } from "../http.js";
import { refused } from "./values.js";

const CATEGORIES = new Set(["bug", "help", "feedback"]);
const SUBJECT_LIMIT = 120;
const MESSAGE_LIMIT = 2000;
const SCREENSHOT_LIMIT = 3;
// Screenshots are raster images; the object's name ends in the extension of
// its type, so a name alone cannot pass a document off as a picture.
const SCREENSHOT_TYPES = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
  "image/heic": "heic",
};
const SCREENSHOT_BUCKET = "feedback-screenshots";

function limitedText(value, name, limit) {
  const text = String(value ?? "").trim();
  if (text.length > limit) throw refused(400, `${name} must be at most ${limit} characters`);
  return text;
}

export function accountFunctions({ db, sessions, sweepFiles }) {
  // Each path must name one of the caller's own screenshot objects of a raster type.
  async function screenshotPathsOf(value, userId) {
    if (value === undefined || value === null) return [];
    if (!Array.isArray(value) || value.some((path) => typeof path !== "string"))
      throw refused(400, "screenshotPaths must be a list of paths");
    if (value.length > SCREENSHOT_LIMIT) throw refused(400, `At most ${SCREENSHOT_LIMIT} screenshots`);
    const { rows } = await db.query(
      "select name, content_type from storage.objects where bucket_id = $1 and owner = $2 and name = any($3::text[])",
      [SCREENSHOT_BUCKET, userId, value],
    );
    const types = new Map(rows.map((row) => [row.name, row.content_type]));
    for (const path of value) {
      const extension = SCREENSHOT_TYPES[types.get(path)];
      if (!path.startsWith(`${userId}/`) || !extension || !path.endsWith(`.${extension}`))
        throw refused(400, `Not a screenshot of yours: ${path}`);
    }
    return [...new Set(value)];
  }

  async function submitFeedback({ body, caller }) {
    const category = CATEGORIES.has(body.category) ? body.category : "feedback";
    const subject = limitedText(body.subject, "Subject", SUBJECT_LIMIT);
    const message = limitedText(body.message, "Message", MESSAGE_LIMIT);
    if (!message) throw refused(400, "Message is required");
    const paths = await screenshotPathsOf(body.screenshotPaths, caller.userId);
    const { rows } = await db.query(
      "insert into public.support_tickets (user_id, category, subject, message, screenshot_paths) values ($1, $2, $3, $4, $5::text[]) returning id",
      [caller.userId, category, subject, message, paths],
    );
    return json(200, { success: true, ticketId: rows[0].id });
  }

  async function deleteAccount({ caller }) {
    // Every row of the account (its sessions, notes, settings, tickets,
    // profiles and stored objects' records) goes with it by cascade; then so
    // do the files that no object names any more.
    await db.query("delete from auth.users where id = $1", [caller.userId]);
    // Its sessions went with it; this tells their open channels to close.
    await sessions.endAllFor(caller.userId);
    await sweepFiles();
    return json(200, { success: true });
  }

  return {
    "submit-feedback": { handler: submitFeedback, needsUser: true },
    "delete-account": { handler: deleteAccount, needsUser: true },
  };
}
