// The local backend on a free loopback port, started with its test-control
// switch, with helpers for its /__test/ surface.
import { fileURLToPath } from "node:url";
import { freePort } from "./ports.mjs";
import { startUntilLine, stopProcess } from "./processes.mjs";

const repo = fileURLToPath(new URL("../../../", import.meta.url));
export const PUBLIC_KEY = "sb_publishable_nemba_local_development_key_000";

/** webApp: the folder of the web build the backend serves as the web application's pages. */
export async function startBackend({ env = {}, webApp } = {}) {
  const port = await freePort();
  const args = [
    `${repo}tools/local-backend/src/main.js`,
    "--port",
    String(port),
    "--test-control",
    ...(webApp ? ["--web-app", webApp] : []),
  ];
  const { child } = await startUntilLine("node", args, {
    ready: /^listening on (http:\/\/127\.0\.0\.1:\d+)$/,
    env,
  });
  const url = `http://127.0.0.1:${port}`;
  const send = (method, path, body) =>
    fetch(`${url}/__test/${path}`, {
      method,
      headers: body === undefined ? {} : { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  const control = async (method, path, body) => {
    let response;
    try {
      response = await send(method, path, body);
    } catch (error) {
      // A kept-alive connection the busy server closed just as it was reused:
      // a read is safe to send once more, a write is not.
      if (method !== "GET") throw error;
      response = await send(method, path, body);
    }
    if (!response.ok && response.status !== 404)
      throw new Error(`/__test/${path}: HTTP ${response.status} ${await response.text()}`);
    const text = await response.text();
    return { status: response.status, value: text ? JSON.parse(text) : null };
  };
  return {
    url,
    pid: child.pid,
    stop: () => stopProcess(child),
    reset: () => control("POST", "reset"),
    seed: async (body) => (await control("POST", "seed", body)).value,
    requests: async () => (await control("GET", "requests")).value,
    fail: (failure) => control("POST", "fail", failure),
    configure: (settings) => control("POST", "config", settings),
    table: async (name) => (await control("GET", `tables/${name}`)).value,
    lastCode: async (email) => (await control("GET", `last-code?email=${encodeURIComponent(email)}`)).value,
    /** Scripts what a named function answers next (see the local backend's src/functions/scripts.js). */
    script: async (script) => {
      const { status } = await control("POST", "script", script);
      if (status !== 204) throw new Error(`/__test/script: HTTP ${status}`);
    },
    /** A direct call of the backend's public interface, as the web UI makes it. */
    call: async (method, path, { token, body } = {}) => {
      const response = await fetch(`${url}${path}`, {
        method,
        headers: {
          apikey: PUBLIC_KEY,
          "Content-Type": "application/json",
          ...(token ? { Authorization: `Bearer ${token}` } : {}),
        },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await response.text();
      return { status: response.status, headers: response.headers, body: text ? JSON.parse(text) : null };
    },
  };
}
