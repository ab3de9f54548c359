// A stand-in for the desktop shell's bridge, injected into the page before
// any of its scripts run. It defines window.__NEMBA_IPC__ as the shell's
// bootstrap does, records every command, answers from a script, and lets the
// test deliver events to the events the page listens for.
export function fakeBridgeScript(config) {
  const answers = { ...config.answers };
  const calls = [];
  const listening = new Set();
  const listeners = new Map();
  const ipc = {
    label: config.label,
    listeners,
    invoke(command, payload) {
      calls.push({
        command,
        payload: payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) ? "[bytes]" : payload,
      });
      if (command === "plugin:event|listen") listening.add(payload.event);
      if (command === "plugin:event|unlisten") listening.delete(payload.event);
      if (command === "plugin:event|emit") ipc.dispatch({ event: payload.event, payload: payload.payload });
      const answer = answers[command];
      if (answer && "error" in answer) return Promise.reject(answer.error);
      // { fileBytes: n }: raw bytes of an n-byte file, for the chunk-reading command.
      if (answer && "fileBytes" in answer) {
        const start = Math.min(payload.offset ?? 0, answer.fileBytes);
        const end = Math.min(start + (payload.length ?? answer.fileBytes), answer.fileBytes);
        const bytes = new Uint8Array(end - start);
        for (let i = 0; i < bytes.length; i++) bytes[i] = (start + i) % 251;
        return Promise.resolve(bytes.buffer);
      }
      return Promise.resolve(answer ? answer.value : null);
    },
    dispatch(message) {
      for (const fn of [...(listeners.get(message.event) ?? [])]) fn(message.payload);
    },
  };
  window.__NEMBA_IPC__ = ipc;
  window.__NEMBA_FAKE_SHELL__ = {
    calls,
    answers,
    /** Delivers an event the way the shell does: only if the page asked for it. */
    deliver(event, payload) {
      if (!listening.has(event)) return false;
      ipc.dispatch(JSON.parse(JSON.stringify({ event, payload })));
      return true;
    },
  };
}

export const DEFAULT_ANSWERS = {
  microphone_permission_status: { value: 3 },
  request_system_audio_permission: { value: true },
  "plugin:app|version": { value: "0.1.8" },
};

/** Test-side helpers for a page that carries the fake bridge. */
export const shell = {
  calls: (page) => page.evaluate(() => window.__NEMBA_FAKE_SHELL__.calls),
  deliver: (page, event, payload) =>
    page.evaluate(([e, p]) => window.__NEMBA_FAKE_SHELL__.deliver(e, p), [event, payload]),
  answer: (page, command, answer) =>
    page.evaluate(([c, a]) => (window.__NEMBA_FAKE_SHELL__.answers[c] = a), [command, answer]),
};
