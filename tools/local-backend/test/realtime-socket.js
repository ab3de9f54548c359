// A raw realtime socket for the backend's tests: the two wire forms of the
// channel protocol written out (rather than taken from the server's code),
// an inbox of what arrives, and request() that waits for a reply.
import WebSocket from "ws";
import { base, call, KEY } from "./harness.js";

// Only a failing wait lasts this long; a loaded machine may be slow to push.
const WAIT_MS = 15000;

export const insertNote = (user, fields) =>
  call("POST", "/rest/v1/notes", {
    token: user.session.access_token,
    headers: { Prefer: "return=representation" },
    body: fields,
  }).then((r) => r.body[0]);

/** Collects values as they arrive; next(test) waits for the first unclaimed one that passes. */
export function inbox() {
  const items = [];
  const waiters = [];
  return {
    add(item) {
      items.push(item);
      for (const w of [...waiters]) w.check();
    },
    next(accept = () => true, what = "a message") {
      return new Promise((resolve, reject) => {
        const waiter = {
          check() {
            const i = items.findIndex(accept);
            if (i < 0) return;
            waiters.splice(waiters.indexOf(waiter), 1);
            clearTimeout(timer);
            resolve(items.splice(i, 1)[0]);
          },
        };
        const timer = setTimeout(() => {
          waiters.splice(waiters.indexOf(waiter), 1);
          reject(new Error(`timed out waiting for ${what}; unclaimed: ${JSON.stringify(items)}`));
        }, WAIT_MS);
        waiters.push(waiter);
        waiter.check();
      });
    },
    items,
  };
}

export const FORMS = [
  {
    vsn: "1.0.0",
    encode: (m) =>
      JSON.stringify({ topic: m.topic, event: m.event, payload: m.payload, ref: m.ref, join_ref: m.join_ref }),
    decode: (text) => JSON.parse(text),
  },
  {
    vsn: "2.0.0",
    encode: (m) => JSON.stringify([m.join_ref, m.ref, m.topic, m.event, m.payload]),
    decode(text) {
      const [join_ref, ref, topic, event, payload] = JSON.parse(text);
      return { join_ref, ref, topic, event, payload };
    },
  },
];

export async function rawSocket(form, query = `apikey=${KEY}&vsn=${form.vsn}`) {
  const ws = new WebSocket(`${base.replace("http", "ws")}/realtime/v1/websocket?${query}`);
  const received = inbox();
  ws.on("message", (data) => received.add(form.decode(data.toString())));
  await new Promise((resolve, reject) => {
    ws.once("open", resolve);
    ws.once("error", reject);
  });
  let ref = 0;
  return {
    ws,
    received,
    /** Sends a message and waits for the reply to it. */
    async request(topic, event, payload, joinRef = null) {
      const message = { join_ref: joinRef, ref: String(++ref), topic, event, payload };
      ws.send(form.encode(message));
      return received.next((m) => m.event === "phx_reply" && m.ref === message.ref, `the reply to ${event}`);
    },
  };
}
