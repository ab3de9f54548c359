// "generate-summary": writes a summary of one of the caller's notes with a
// template the caller may use (their own or a built-in one), and sets the
// note "ready" again when it was waiting on that summary. There is no
// language model here: unless a test scripts the summary's content, the
// summary says that none could be written.
import { json } from "../http.js";
import { scriptedAnswer } from "./scripts.js";
import { idOf, refused } from "./values.js";

/** @internal */
export const NO_MODEL_SUMMARY = "No summary was written: this backend has no language model.";

export function summaryFunctions({ db, jobs, scripts }) {
  async function generateSummary({ body, caller }) {
    const noteId = idOf(body.noteId, "noteId");
    const templateId = idOf(body.templateId, "templateId");
    return db.transaction(async (tx) => {
      const note = await tx.query("select id from public.notes where id = $1 and user_id = $2 for update", [
        noteId,
        caller.userId,
      ]);
      if (note.rows.length === 0) throw refused(404, "Note not found");
      const template = await tx.query(
        "select id, name from public.summary_templates where id = $1 and (user_id is null or user_id = $2)",
        [templateId, caller.userId],
      );
      if (template.rows.length === 0) throw refused(404, "Template not found");
      if (jobs.busy(noteId)) throw refused(409, "The note is being processed");
      // The note page marks a note "processing" while its first summary is written; done, it is ready.
      const done = () =>
        tx.query(
          "update public.notes set status = 'ready', updated_at = now() where id = $1 and status = 'processing'",
          [noteId],
        );
      const script = scripts?.take("generate-summary", noteId) ?? null;
      const answer = scriptedAnswer(script);
      if (answer) {
        await done();
        return answer;
      }
      const written = script?.summaries?.[0];
      const { rows } = await tx.query(
        "insert into public.note_summaries (note_id, user_id, template_id, title, content) values ($1, $2, $3, $4, $5) returning *",
        [
          noteId,
          caller.userId,
          templateId,
          written?.title ?? template.rows[0].name,
          written?.content ?? NO_MODEL_SUMMARY,
        ],
      );
      await done();
      return json(200, { success: true, summary: rows[0] });
    });
  }

  return { "generate-summary": { handler: generateSummary, needsUser: true } };
}
