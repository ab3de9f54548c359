// Requests straight to the backend, beside the backend client's own calls,
// and the headers each kind of them carries. Most carry the public key and
// the session's bearer token; the sign-in code functions go before anyone is
// signed in, with the key alone; the chat stream goes with the token alone;
// the shared-note viewer also serves signed-out visitors, so it adds the
// token only when there is a session. The client is asked only for a
// session's token, so the sign-in screen's code requests leave its library
// unfetched.
import { loadBackend } from "./backendLoader";
import { backendKey, backendUrl } from "./config";

export type HeaderMode = "publicKey" | "bearer" | "keyAndBearer" | "keyAndBearerIfSignedIn";

/** Modes that need no session: their requests always go out. */
type OpenMode = "publicKey" | "keyAndBearerIfSignedIn";

/** The credential headers of a mode for a session's access token; null when the mode needs a token and there is none. */
function credentialHeaders(mode: HeaderMode, token: string | null): Record<string, string> | null {
  const bearer = token ? { Authorization: `Bearer ${token}` } : null;
  switch (mode) {
    case "publicKey":
      return { apikey: backendKey };
    case "bearer":
      return bearer;
    case "keyAndBearer":
      return bearer && { ...bearer, apikey: backendKey };
    case "keyAndBearerIfSignedIn":
      return { ...bearer, apikey: backendKey };
  }
}

async function sessionToken(): Promise<string | null> {
  const { getBackendClient } = await loadBackend();
  const { data } = await getBackendClient().auth.getSession();
  return data.session?.access_token ?? null;
}

/** The mode's headers for the current session; null when the mode needs one and none is signed in. */
export async function authorisedHeaders(mode: HeaderMode): Promise<Record<string, string> | null> {
  return credentialHeaders(mode, mode === "publicKey" ? null : await sessionToken());
}

export interface FunctionRequest {
  method: "GET" | "POST" | "DELETE";
  query?: Record<string, string>;
  /** Sent as JSON, with its content type. */
  body?: unknown;
  /** This call's own headers beside the credentials. */
  headers?: Record<string, string>;
  signal?: AbortSignal;
}

/**
 * A request to one of the backend's functions with the mode's headers. It
 * returns null, and sends nothing, when the mode needs a session and none is
 * signed in; a request that gets no reply throws, as fetch does.
 */
export async function functionRequest(name: string, mode: OpenMode, request: FunctionRequest): Promise<Response>;
export async function functionRequest(
  name: string,
  mode: HeaderMode,
  request: FunctionRequest,
): Promise<Response | null>;
export async function functionRequest(
  name: string,
  mode: HeaderMode,
  request: FunctionRequest,
): Promise<Response | null> {
  const credentials = await authorisedHeaders(mode);
  if (!credentials) return null;
  const headers = { ...credentials, ...request.headers };
  if (request.body !== undefined) headers["Content-Type"] = "application/json";
  const search = request.query ? `?${new URLSearchParams(request.query).toString()}` : "";
  return fetch(`${backendUrl}/functions/v1/${name}${search}`, {
    method: request.method,
    headers,
    body: request.body === undefined ? undefined : JSON.stringify(request.body),
    signal: request.signal,
  });
}
