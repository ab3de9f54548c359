// Note processing, as the hosted backend runs it after an upload or on
// request: the note is "processing" at once, and after a short while (the
// setting processingDelayMs, or a script's delayMs) it becomes "ready" with
// what recognition found, or "failed". There is no speech recognition or
// language model here, so without a script nothing is found: no transcript,
// no summary, no tasks. A retranscription replaces the note's transcript and
// summaries with the new results.
import { transcriptColumns } from "./transcripts.js";

export function processingJobs({ db, settings }) {
  // note id → { timer, finishing, done }
  const jobs = new Map();

  async function defaultTemplateOf(tx, userId) {
    const { rows } = await tx.query("select default_template_id from public.user_template_prefs where user_id = $1", [
      userId,
    ]);
    return rows[0]?.default_template_id ?? null;
  }

  async function finish({ noteId, userId, force, script }) {
    await db.transaction(async (tx) => {
      const { rows } = await tx.query(
        "select id from public.notes where id = $1 and user_id = $2 and status = 'processing' for update",
        [noteId, userId],
      );
      if (rows.length === 0) return;
      if (script?.outcome === "failed") {
        await tx.query("update public.notes set status = 'failed', updated_at = now() where id = $1", [noteId]);
        return;
      }
      const sets = ["status = 'ready'", "updated_at = now()"];
      const values = [noteId];
      const set = (column, value) => {
        values.push(value);
        sets.push(`${column} = $${values.length}`);
      };
      if (script?.transcript || force) {
        const found = transcriptColumns(script?.transcript ?? []);
        set("transcript", found.transcript);
        set("transcript_json", found.transcript_json === null ? null : JSON.stringify(found.transcript_json));
        // Raw speaker labels of a new transcript are new: old names do not carry over.
        set("speaker_labels", "{}");
      }
      if (typeof script?.title === "string") set("title", script.title);
      if (force) await tx.query("delete from public.note_summaries where note_id = $1", [noteId]);
      const fallbackTemplate = script?.summaries?.length ? await defaultTemplateOf(tx, userId) : null;
      for (const summary of script?.summaries ?? []) {
        await tx.query(
          "insert into public.note_summaries (note_id, user_id, template_id, title, content) values ($1, $2, $3, $4, $5)",
          [noteId, userId, summary.templateId ?? fallbackTemplate, summary.title, summary.content],
        );
      }
      for (const task of script?.tasks ?? []) {
        await tx.query(
          "insert into public.tasks (user_id, note_id, description, context, urgency, status, time_to_trigger, completed_at) values ($1, $2, $3, $4, $5, $6, $7, case when $6 = 'completed' then now() end)",
          [userId, noteId, task.description, task.context, task.urgency, task.status, task.time_to_trigger],
        );
      }
      await tx.query(`update public.notes set ${sets.join(", ")} where id = $1`, values);
    });
  }

  return {
    /** Whether the note is being processed now. */
    busy: (noteId) => jobs.has(noteId),

    /** Takes the note's one processing slot: false when it is taken. */
    claim(noteId) {
      if (jobs.has(noteId)) return false;
      jobs.set(noteId, { timer: null, finishing: null });
      return true;
    },

    release(noteId) {
      if (!jobs.get(noteId)?.timer) jobs.delete(noteId);
    },

    /** Finishes a note the caller already set "processing", after the delay. */
    start({ noteId, userId, force = false, script = null }) {
      const job = jobs.get(noteId) ?? { timer: null, finishing: null };
      jobs.set(noteId, job);
      job.timer = setTimeout(() => {
        job.finishing = finish({ noteId, userId, force, script })
          .catch(async (error) => {
            console.error(`[local-backend] processing of note ${noteId} failed:`, error?.message ?? error);
            // The backend gave up: the note says so rather than stay "processing".
            await db
              .query(
                "update public.notes set status = 'failed', updated_at = now() where id = $1 and status = 'processing'",
                [noteId],
              )
              .catch((again) =>
                console.error(`[local-backend] note ${noteId} could not be marked failed:`, again?.message ?? again),
              );
          })
          .finally(() => jobs.delete(noteId));
      }, script?.delayMs ?? settings.processingDelayMs);
    },

    /**
     * Finishes the notes an earlier run left "processing" (it stopped before
     * their timers ran), so that none waits for ever after a restart.
     */
    async resume() {
      const { rows } = await db.query("select id, user_id from public.notes where status = 'processing'");
      for (const note of rows) if (!jobs.has(note.id)) this.start({ noteId: note.id, userId: note.user_id });
      return rows.length;
    },

    /** Drops every job not yet finishing and waits for the ones that are. */
    async stop() {
      const finishing = [];
      for (const job of jobs.values()) {
        clearTimeout(job.timer);
        if (job.finishing) finishing.push(job.finishing);
      }
      jobs.clear();
      await Promise.all(finishing);
    },
  };
}
