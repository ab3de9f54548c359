// "submit-feedback" (creates a support ticket) and "delete-account"; both
// act for the signed-in caller only.
import { HttpError, json } from "../http.js";

const CATEGORIES = new Set(["bug", "help", "feedback"]);

export function accountFunctions({ db, sweepFiles }) {
  async function submitFeedback({ body, caller }) {
    const category = CATEGORIES.has(body.category) ? body.category : "feedback";
    const message = String(body.message ?? "").trim();
    if (!message) throw new HttpError(400, { error: "Message is required" });
    const paths = Array.isArray(body.screenshotPaths) ? body.screenshotPaths.map(String) : [];
    const { rows } = await db.query(
      "insert into public.support_tickets (user_id, category, subject, message, screenshot_paths) values ($1, $2, $3, $4, array(select json_array_elements_text($5::text::json))) returning id",
      [caller.userId, category, String(body.subject ?? "").trim(), message, JSON.stringify(paths)],
    );
    return json(200, { success: true, ticketId: rows[0].id });
  }

  async function deleteAccount({ caller }) {
    await db.query("delete from auth.users where id = $1", [caller.userId]);
    // The account's stored objects went with it; so do their files.
    await sweepFiles();
    return json(200, { success: true });
  }

  return {
    "submit-feedback": { handler: submitFeedback, needsUser: true },
    "delete-account": { handler: deleteAccount, needsUser: true },
  };
}
