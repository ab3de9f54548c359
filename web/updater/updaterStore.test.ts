import { describe, expect, it, vi } from "vitest";
import type { DownloadEvent, UpdateInfo } from "../shell/catalogue";
import { createUpdaterStore, isOutsideShell, type UpdaterDeps } from "./updaterStore";

const offered: UpdateInfo = { rid: 7, version: "0.1.10", currentVersion: "0.1.8", notes: null, date: null };

function deps(fields: Partial<UpdaterDeps> = {}): UpdaterDeps {
  return {
    appVersion: vi.fn(async () => "0.1.8"),
    hasUpdateChannel: vi.fn(async () => true),
    check: vi.fn(async () => offered),
    downloadAndInstall: vi.fn(async () => undefined),
    relaunch: vi.fn(async () => undefined),
    ...fields,
  };
}

describe("version", () => {
  it("is the shell's, or dev when it cannot be read", async () => {
    const store = createUpdaterStore(deps());
    expect(store.getSnapshot().version).toBe("…");
    await store.loadVersion();
    expect(store.getSnapshot().version).toBe("0.1.8");

    const failing = createUpdaterStore(deps({ appVersion: () => Promise.reject(new Error("no")) }));
    await failing.loadVersion();
    expect(failing.getSnapshot().version).toBe("dev");

    const empty = createUpdaterStore(deps({ appVersion: async () => null as unknown as string }));
    await empty.loadVersion();
    expect(empty.getSnapshot().version).toBe("dev");
  });
});

describe("check", () => {
  it.each([
    { name: "an update", found: offered, silent: true, status: "available", error: null },
    { name: "none, silent", found: null, silent: true, status: "idle", error: null },
    { name: "none, asked", found: null, silent: false, status: "uptodate", error: null },
  ])("$name", async ({ found, silent, status, error }) => {
    const store = createUpdaterStore(deps({ check: async () => found }));
    await store.check({ silent });
    expect(store.getSnapshot()).toMatchObject({ status, error, update: found });
  });

  it.each([
    {
      name: "no update channel, silent",
      failure: "Updates are not configured: this build has no update signing key",
      silent: true,
      status: "unconfigured",
      error: null,
    },
    {
      name: "no update channel, asked",
      failure: "Updates are not configured: this build has no update address",
      silent: false,
      status: "unconfigured",
      error: null,
    },
    {
      name: "outside the shell",
      failure: new Error("not running inside the desktop shell"),
      silent: true,
      status: "unconfigured",
      error: null,
    },
    {
      name: "the bridge named",
      failure: new TypeError("window.__NEMBA_IPC__ is undefined"),
      silent: false,
      status: "unconfigured",
      error: null,
    },
    {
      name: "a native failure",
      failure: "The server answered 404 for https://x/latest.json",
      silent: true,
      status: "error",
      error: "The server answered 404 for https://x/latest.json",
    },
    { name: "a failure without text", failure: {}, silent: true, status: "error", error: "Update check failed." },
  ])("a failure: $name", async ({ failure, silent, status, error }) => {
    const store = createUpdaterStore(deps({ check: () => Promise.reject(failure) }));
    await store.check({ silent });
    expect(store.getSnapshot()).toMatchObject({ status, error });
  });

  it("drops a second check while one runs, and clears the last error", async () => {
    let answer: (value: UpdateInfo | null) => void = () => undefined;
    const check = vi
      .fn()
      .mockRejectedValueOnce("offline")
      .mockImplementationOnce(() => new Promise<UpdateInfo | null>((resolve) => (answer = resolve)));
    const store = createUpdaterStore(deps({ check }));
    await store.check();
    expect(store.getSnapshot().error).toBe("offline");

    const first = store.check();
    expect(store.getSnapshot()).toMatchObject({ status: "checking", error: null });
    await store.check();
    expect(check).toHaveBeenCalledTimes(2);
    answer(null);
    await first;
    expect(store.getSnapshot().status).toBe("uptodate");
  });
});

describe("update channel", () => {
  it.each([
    { name: "present", answer: () => Promise.resolve(true), status: "idle", checks: 1 },
    { name: "absent", answer: () => Promise.resolve(false), status: "unconfigured", checks: 0 },
    {
      name: "outside the shell",
      answer: () => Promise.reject(new Error("not running inside the desktop shell")),
      status: "unconfigured",
      checks: 0,
    },
    // A failure of the question itself is not taken for a missing channel: the check finds out.
    { name: "not answered", answer: () => Promise.reject("timed out"), status: "idle", checks: 1 },
  ])("$name", async ({ answer, status, checks }) => {
    const check = vi.fn(async () => null);
    const store = createUpdaterStore(deps({ hasUpdateChannel: answer, check }));
    await store.loadChannel();
    expect(store.getSnapshot().status).toBe(status);
    await store.check();
    await store.check({ silent: true });
    expect(check).toHaveBeenCalledTimes(checks * 2);
    if (checks === 0) expect(store.getSnapshot()).toMatchObject({ status: "unconfigured", error: null });
  });
});

describe("install", () => {
  const run = async (events: DownloadEvent[], seen: unknown[]) => {
    const store = createUpdaterStore(
      deps({
        downloadAndInstall: async (_update, onEvent) => {
          for (const event of events) {
            onEvent(event);
            seen.push(store.getSnapshot().progress);
          }
        },
      }),
    );
    await store.check();
    await store.install();
    return store;
  };

  it("reports progress through to ready", async () => {
    const seen: unknown[] = [];
    const store = await run(
      [
        { event: "Started", data: { contentLength: 200 } },
        { event: "Progress", data: { chunkLength: 50 } },
        { event: "Progress", data: { chunkLength: 100 } },
        { event: "Finished" },
      ],
      seen,
    );
    expect(seen).toEqual([
      { downloaded: 0, contentLength: 200, fraction: 0 },
      { downloaded: 50, contentLength: 200, fraction: 0.25 },
      { downloaded: 150, contentLength: 200, fraction: 0.75 },
      { downloaded: 200, contentLength: 200, fraction: 1 },
    ]);
    expect(store.getSnapshot().status).toBe("ready");
  });

  it("stays at 0 % while the download gives no length", async () => {
    const seen: unknown[] = [];
    await run(
      [
        { event: "Started", data: { contentLength: null } },
        { event: "Progress", data: { chunkLength: 50 } },
      ],
      seen,
    );
    expect(seen).toEqual([
      { downloaded: 0, contentLength: 0, fraction: 0 },
      { downloaded: 50, contentLength: 0, fraction: 0 },
    ]);
  });

  it("keeps the update after a failure and asks the shell with its handle", async () => {
    const downloadAndInstall = vi.fn(() => Promise.reject("The update archive does not match its signature"));
    const store = createUpdaterStore(deps({ downloadAndInstall }));
    await store.install(); // nothing found yet: nothing happens
    expect(downloadAndInstall).not.toHaveBeenCalled();
    await store.check();
    await store.install();
    expect(downloadAndInstall).toHaveBeenCalledWith(offered, expect.any(Function));
    expect(store.getSnapshot()).toMatchObject({
      status: "error",
      error: "The update archive does not match its signature",
      update: offered,
    });
  });
});

describe("relaunch", () => {
  it("turns a refusal into the error state", async () => {
    const store = createUpdaterStore(deps({ relaunch: () => Promise.reject(new Error("")) }));
    await store.relaunch();
    expect(store.getSnapshot()).toMatchObject({ status: "error", error: "Relaunch failed." });
  });
});

describe("isOutsideShell", () => {
  it.each([
    ["not running inside the desktop shell", true],
    ["IPC bridge missing", true],
    ["Network unreachable", false],
  ])("%s", (text, expected) => expect(isOutsideShell(new Error(text))).toBe(expected));
});
