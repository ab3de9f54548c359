// What the backend's authorisation address replies for a sign-in provider,
// asked without following its redirect: a backend that offers the provider
// sends the browser on to it, one that does not refuses with a JSON text,
// which is said on the screen instead of opening a browser page of it.
export type AuthorizeAnswer = { kind: "open" } | { kind: "not-set-up" } | { kind: "refused"; message: string };

const NOT_ENABLED = /not enabled/i;

function refusalText(body: unknown): string {
  if (!body || typeof body !== "object") return "";
  const fields = body as Record<string, unknown>;
  for (const key of ["msg", "error_description", "message", "error"]) {
    if (typeof fields[key] === "string" && fields[key]) return fields[key];
  }
  return "";
}

export async function askAuthorize(url: string): Promise<AuthorizeAnswer> {
  let response: Response;
  try {
    response = await fetch(url, { redirect: "manual", credentials: "omit" });
  } catch {
    // Not known here: the browser may still reach it.
    return { kind: "open" };
  }
  if (response.type === "opaqueredirect" || response.status < 400) return { kind: "open" };
  const text = refusalText(await response.json().catch(() => null));
  if (NOT_ENABLED.test(text)) return { kind: "not-set-up" };
  return { kind: "refused", message: text || `The sign-in page answered ${response.status}.` };
}
