// A request straight to one of the backend's functions, outside the backend
// client's own function calls: it carries the session's bearer token and the
// public key, as every such request of the notes workspace does.
import { getBackendClient } from "../shell/backendClient";
import { backendKey, backendUrl } from "../shell/config";

export async function functionRequest(name: string, init: { method: "GET" | "POST"; body?: unknown }): Promise<Response> {
  const { data } = await getBackendClient().auth.getSession();
  const token = data.session?.access_token;
  if (!token) throw new Error("Not authenticated");
  const headers: Record<string, string> = { Authorization: `Bearer ${token}`, apikey: backendKey };
  if (init.body !== undefined) headers["Content-Type"] = "application/json";
  return fetch(`${backendUrl}/functions/v1/${name}`, {
    method: init.method,
    headers,
    body: init.body === undefined ? undefined : JSON.stringify(init.body),
  });
}
