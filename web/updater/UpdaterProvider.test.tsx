import { act, useEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "../testing/render";
import { SILENT_CHECK_DELAY_MS, UpdaterProvider, useUpdater } from "./UpdaterProvider";
import type { UpdaterDeps, UpdaterValue } from "./updaterStore";

const offered = { rid: 3, version: "0.2.0", currentVersion: "0.1.8", notes: null, date: null };
const probed: { value: UpdaterValue | null } = { value: null };
function Probe() {
  const value = useUpdater();
  useEffect(() => {
    probed.value = value;
  });
  return null;
}

const deps = (): UpdaterDeps => ({
  appVersion: vi.fn(async () => "0.1.8"),
  hasUpdateChannel: vi.fn(async () => true),
  check: vi.fn(async () => offered),
  downloadAndInstall: vi.fn(async () => undefined),
  relaunch: vi.fn(async () => undefined),
});

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  probed.value = null;
});

describe("UpdaterProvider", () => {
  it("reads the version at once and checks quietly after the delay", async () => {
    const shell = deps();
    render(
      <UpdaterProvider deps={shell}>
        <Probe />
      </UpdaterProvider>,
    );
    await act(async () => undefined);
    expect(probed.value?.version).toBe("0.1.8");
    await act(async () => vi.advanceTimersByTime(SILENT_CHECK_DELAY_MS - 1));
    expect(shell.check).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(shell.check).toHaveBeenCalledTimes(1);
    expect(probed.value).toMatchObject({ status: "available", update: offered });
  });

  it("says at once that a build without an update channel does not check, and never checks", async () => {
    const shell = { ...deps(), hasUpdateChannel: vi.fn(async () => false) };
    render(
      <UpdaterProvider deps={shell}>
        <Probe />
      </UpdaterProvider>,
    );
    await act(async () => undefined);
    expect(probed.value).toMatchObject({ version: "0.1.8", status: "unconfigured" });
    await act(async () => vi.advanceTimersByTime(SILENT_CHECK_DELAY_MS * 2));
    expect(shell.check).not.toHaveBeenCalled();
    expect(probed.value?.status).toBe("unconfigured");
  });

  it("drops the check when it goes before the delay", async () => {
    const shell = deps();
    const view = render(<UpdaterProvider deps={shell}>{null}</UpdaterProvider>);
    view.unmount();
    await act(async () => vi.advanceTimersByTime(SILENT_CHECK_DELAY_MS * 2));
    expect(shell.check).not.toHaveBeenCalled();
  });

  it("is required by useUpdater", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => render(<Probe />)).toThrow("useUpdater must be used within an <UpdaterProvider>");
  });
});
