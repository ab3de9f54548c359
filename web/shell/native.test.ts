import { afterEach, describe, expect, it, vi } from "vitest";
import { commands, nativeEvents, shellCommands, windowEvents } from "./catalogue";
import { emit, invoke, isDesktopShell, listen, listenAll, on } from "./native";

const settings = nativeEvents.traySettings;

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
    const stopA = await listen(settings, (p) => seen.push(["a", p]));
    const stopB = await listen(settings, (p) => seen.push(["b", p]));
    bridge.dispatch({ event: settings.name, payload: null });
    stopA();
    bridge.dispatch({ event: settings.name, payload: 1 });
    stopB();
    expect(seen).toEqual([
      ["a", null],
      ["b", null],
      ["b", 1],
    ]);
    expect(calls).toEqual([
      [shellCommands.eventListen.name, { event: settings.name }],
      [shellCommands.eventUnlisten.name, { event: settings.name }],
    ]);
  });

  it("passes commands and events through invoke", async () => {
    const { calls } = installBridge();
    await invoke(commands.recordingFileSize, { path: "/x" });
    await invoke(commands.stopRecording);
    await emit(windowEvents.indicatorStop);
    expect(calls).toEqual([
      [commands.recordingFileSize.name, { path: "/x" }],
      [commands.stopRecording.name, {}],
      [shellCommands.eventEmit.name, { event: windowEvents.indicatorStop.name, payload: null }],
    ]);
  });

  it("rejects outside the shell, never throwing at the call", async () => {
    let call: Promise<unknown> | undefined;
    expect(() => (call = invoke(commands.stopRecording))).not.toThrow();
    await expect(call).rejects.toThrow("not running inside the desktop shell");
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
            if (command === shellCommands.eventListen.name) answer = () => resolve(null);
            else resolve(null);
          }),
      ),
      dispatch(message: { event: string; payload: unknown }) {
        for (const handler of bridge.listeners.get(message.event) ?? []) handler(message.payload);
      },
    };
    window.__NEMBA_IPC__ = bridge;
    const seen: unknown[] = [];
    const stop = listenAll([on(settings, (p) => seen.push(p))]);
    stop();
    answer();
    await new Promise((r) => setTimeout(r, 0));
    bridge.dispatch({ event: settings.name, payload: 1 });
    expect(seen).toEqual([]);
    expect(bridge.listeners.size).toBe(0);
  });
});
