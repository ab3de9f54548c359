import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "../testing/render";
import type { UpdaterValue } from "./updaterStore";

let current: UpdaterValue;
vi.mock("./UpdaterProvider", () => ({ useUpdater: () => current }));
const toast = { show: vi.fn(), success: vi.fn(), error: vi.fn(), info: vi.fn() };
vi.mock("../common/ui/ToastProvider", () => ({ useToast: () => toast }));

import { UpdateAboutRow } from "./UpdateAboutRow";
import { UpdateBanner } from "./UpdateBanner";
import { STOP_RECORDING_FIRST } from "./useRestartForUpdate";

const offered = { rid: 1, version: "0.1.10", currentVersion: "0.1.8", notes: null, date: null };

function updater(fields: Partial<UpdaterValue> = {}): UpdaterValue {
  return {
    version: "0.1.8",
    status: "idle",
    update: null,
    progress: null,
    error: null,
    check: vi.fn(async () => undefined),
    install: vi.fn(async () => undefined),
    relaunch: vi.fn(async () => undefined),
    ...fields,
  };
}

const button = (container: HTMLElement, text: string) =>
  [...container.querySelectorAll("button")].find((b) => b.textContent?.trim() === text || b.title === text);

afterEach(() => {
  document.body.innerHTML = "";
  vi.clearAllMocks();
});

describe("UpdateBanner", () => {
  it.each([
    { status: "idle", text: null },
    { status: "checking", text: null },
    { status: "uptodate", text: null },
    { status: "unconfigured", text: null },
    { status: "error", text: null },
    { status: "available", text: "Update availableVersion 0.1.10 is ready to install." },
    { status: "downloading", text: "Downloading update… 42%" },
    { status: "ready", text: "Update readyRestart Nemba to finish updating." },
  ] as const)("$status", ({ status, text }) => {
    current = updater({ status, update: offered, progress: { downloaded: 42, contentLength: 100, fraction: 0.417 } });
    const { container } = render(<UpdateBanner />);
    const banner = container.querySelector(".update-banner");
    if (text === null) expect(banner).toBeNull();
    else expect(banner?.querySelector(".update-banner-text")?.textContent).toBe(text);
  });

  it("hides on Later while available, and comes back for the download", () => {
    current = updater({ status: "available", update: offered });
    const view = render(<UpdateBanner />);
    act(() => button(view.container, "Install")!.click());
    expect(current.install).toHaveBeenCalled();
    act(() => button(view.container, "Later")!.click());
    expect(view.container.querySelector(".update-banner")).toBeNull();

    current = updater({ status: "downloading", update: offered, progress: null });
    view.rerender(<UpdateBanner />);
    expect(view.container.textContent).toContain("Downloading update… 0%");
    expect(view.container.querySelector<HTMLElement>(".update-banner-fill")?.style.width).toBe("0%");
  });

  it("restarts only when no recording runs", () => {
    current = updater({ status: "ready", update: offered });
    const view = render(<UpdateBanner recordingActive />);
    act(() => button(view.container, "Restart now")!.click());
    expect(current.relaunch).not.toHaveBeenCalled();
    expect(toast.info).toHaveBeenCalledWith(STOP_RECORDING_FIRST);

    view.rerender(<UpdateBanner recordingActive={false} />);
    act(() => button(view.container, "Restart now")!.click());
    expect(current.relaunch).toHaveBeenCalledTimes(1);
  });
});

describe("UpdateAboutRow", () => {
  it.each([
    { status: "idle", line: "Version 0.1.8", action: "Check for updates" },
    { status: "checking", line: "Version 0.1.8", action: "Checking…" },
    { status: "uptodate", line: "Version 0.1.8 — you're up to date", action: "Check for updates" },
    { status: "unconfigured", line: "Version 0.1.8 — this build does not check for updates", action: null },
    { status: "available", line: "Version 0.1.8 — update to 0.1.10 available", action: "Install" },
    { status: "downloading", line: "Downloading 0.1.10… 50%", action: "Check for updates" },
    { status: "ready", line: "Version 0.1.10 installed — restart to apply", action: "Restart" },
    { status: "error", line: "Version 0.1.8", action: "Check for updates" },
  ] as const)("$status", ({ status, line, action }) => {
    current = updater({ status, update: offered, progress: { downloaded: 1, contentLength: 2, fraction: 0.5 } });
    const { container } = render(<UpdateAboutRow />);
    expect(container.querySelector(".update-row-title")?.textContent).toBe("Nemba for Linux");
    expect(container.querySelector(".update-row-line")?.textContent).toBe(line);
    if (action === null) {
      expect(container.querySelector("button")).toBeNull();
      return;
    }
    const found = button(container, action);
    expect(found).toBeDefined();
    expect(found!.disabled).toBe(status === "checking" || status === "downloading");
  });

  it("shows the error and checks again when asked", () => {
    current = updater({ status: "error", error: "The server answered 500", update: offered });
    const { container } = render(<UpdateAboutRow />);
    expect(container.querySelector(".update-row-error")?.textContent).toBe("The server answered 500");
    act(() => button(container, "Check for updates")!.click());
    expect(current.check).toHaveBeenCalledWith();
  });

  it("refuses the restart during a recording", () => {
    current = updater({ status: "ready", update: offered });
    const { container } = render(<UpdateAboutRow recordingActive />);
    act(() => button(container, "Restart")!.click());
    expect(current.relaunch).not.toHaveBeenCalled();
    expect(toast.info).toHaveBeenCalledWith(STOP_RECORDING_FIRST);
  });
});
