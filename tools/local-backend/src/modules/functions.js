// Named backend functions under /functions/v1/<name>. Each function group
// contributes a table of { handler, needsUser, methods (default POST),
// sessionOnly (a user token stands in for the public key) }; answers are
// JSON, or a stream.
import { identifyCaller } from "../caller.js";
import { HttpError, parseJson } from "../http.js";
import { accountGone, isPostgresError, postgresHeaders, postgresStatus } from "../postgres-errors.js";

const WITH_BODY = new Set(["POST", "PUT", "PATCH", "DELETE"]);

export function functionsModule(context, groups) {
  // A Map: a name such as "constructor" or "__proto__" finds no function.
  const table = new Map(groups.flatMap((group) => Object.entries(group(context))));

  async function handle(req, ctx) {
    const entry = table.get(ctx.params.name);
    if (!entry) throw new HttpError(404, { error: `Function ${ctx.params.name} not found` });
    if (!(entry.methods ?? ["POST"]).includes(req.method))
      throw new HttpError(405, { error: `Function ${ctx.params.name} does not take ${req.method}` });
    let caller;
    try {
      caller = await identifyCaller(req, context, { apiKey: !entry.sessionOnly });
    } catch (error) {
      throw new HttpError(error.status ?? 401, { error: error.message });
    }
    if (entry.needsUser && !caller.userId) throw new HttpError(401, { error: "Unauthorized" });
    const body = (WITH_BODY.has(req.method) ? parseJson(await ctx.body()) : undefined) ?? {};
    if (typeof body !== "object" || Array.isArray(body)) throw new HttpError(400, { error: "Expected a JSON object" });
    try {
      return await entry.handler({ req, url: ctx.url, body, caller });
    } catch (error) {
      const gone = accountGone(error);
      if (gone) throw new HttpError(gone.status, { error: gone.message });
      // A value Postgres refuses (a NUL byte, a number out of range) is the caller's to mend.
      if (isPostgresError(error))
        throw new HttpError(postgresStatus(error.code, caller), { error: error.message }, postgresHeaders(error));
      throw error;
    }
  }

  return [{ methods: ["GET", "POST", "PUT", "PATCH", "DELETE"], pattern: "/functions/v1/:name", handler: handle }];
}
