import { afterEach, describe, expect, it, vi } from "vitest";
import { emit, invoke, isDesktopShell, listen, listenAll } from "./native";

function installBridge() {
  const calls: Array<[string, unknown]> = [];
  const bridge = {
    label: "main",
    listeners: new Map(),
    invoke: vi.fn(async (command: string, payload: unknown) => {
      calls.push([command, payload]);
      return null;
    }),
    dispatch(message: { event: string; payload: unknown }) {
      for (const handler of bridge.listeners.get(message.event) ?? []) handler(message.payload);
    },
  };
  window.__NEMBA_IPC__ = bridge;
  return { bridge, calls };
}

afterEach(() => {
  delete window.__NEMBA_IPC__;
});

describe("native bridge", () => {
  it("knows whether it runs inside the shell", () => {
    expect(isDesktopShell()).toBe(false);
    installBridge();
    expect(isDesktopShell()).toBe(true);
  });

  it("registers a listener once per event and unregisters with the last handler", async () => {
    const { bridge, calls } = installBridge();
    const seen: unknown[] = [];
    const stopA = await listen("nemba:tray:settings", (p) => seen.push(["a", p]));
    const stopB = await listen("nemba:tray:settings", (p) => seen.push(["b", p]));
    bridge.dispatch({ event: "nemba:tray:settings", payload: null });
    stopA();
    bridge.dispatch({ event: "nemba:tray:settings", payload: 1 });
    stopB();
    expect(seen).toEqual([["a", null], ["b", null], ["b", 1]]);
    expect(calls).toEqual([
      ["plugin:event|listen", { event: "nemba:tray:settings" }],
      ["plugin:event|unlisten", { event: "nemba:tray:settings" }],
    ]);
  });

  it("passes commands and events through invoke", async () => {
    const { calls } = installBridge();
    await invoke("recording_file_size", { path: "/x" });
    await emit("nemba:indicator:stop");
    expect(calls).toEqual([
      ["recording_file_size", { path: "/x" }],
      ["plugin:event|emit", { event: "nemba:indicator:stop", payload: null }],
    ]);
  });

  it("rejects outside the shell", () => {
    expect(() => invoke("start_recording")).toThrow();
  });
});

describe("listenAll", () => {
  it("removes handlers whose registration was still on its way when stopped", async () => {
    let answer: () => void = () => undefined;
    const bridge = {
      label: "main",
      listeners: new Map(),
      invoke: vi.fn(
        (command: string) =>
          new Promise<null>((resolve) => {
            if (command === "plugin:event|listen") answer = () => resolve(null);
            else resolve(null);
          }),
      ),
      dispatch(message: { event: string; payload: unknown }) {
        for (const handler of bridge.listeners.get(message.event) ?? []) handler(message.payload);
      },
    };
    window.__NEMBA_IPC__ = bridge;
    const seen: unknown[] = [];
    const stop = listenAll({ "nemba:tray:settings": (p) => seen.push(p) });
    stop();
    answer();
    await new Promise((r) => setTimeout(r, 0));
    bridge.dispatch({ event: "nemba:tray:settings", payload: 1 });
    expect(seen).toEqual([]);
    expect(bridge.listeners.size).toBe(0);
  });
});
