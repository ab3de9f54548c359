import { onlineManager, QueryObserver } from "@tanstack/react-query";
import { afterEach, describe, expect, it, vi } from "vitest";
import { newQueryClient } from "./serverState";

afterEach(() => onlineManager.setOnline(true));

/** Watches one read as a screen would, until it has an answer or a failure. */
async function watched(queryFn: () => Promise<string>) {
  const observer = new QueryObserver(newQueryClient(), { queryKey: ["rows"], queryFn });
  const stop = observer.subscribe(() => undefined);
  await vi.waitFor(() => expect(observer.getCurrentResult().status).not.toBe("pending"), { timeout: 500 });
  stop();
  return observer.getCurrentResult();
}

describe("the server state's cache", () => {
  it("sends a read while the browser believes it is offline: the backend may be on this computer", async () => {
    onlineManager.setOnline(false);
    expect((await watched(async () => "rows")).data).toBe("rows");
  });

  it("reads a shown answer again when the window gets the focus back, though its page never went hidden", async () => {
    const read = vi.fn(async () => "rows");
    const client = newQueryClient();
    client.mount();
    const observer = new QueryObserver(client, { queryKey: ["rows"], queryFn: read });
    const stop = observer.subscribe(() => undefined);
    await vi.waitFor(() => expect(observer.getCurrentResult().data).toBe("rows"), { timeout: 500 });
    window.dispatchEvent(new Event("focus"));
    await vi.waitFor(() => expect(read).toHaveBeenCalledTimes(2), { timeout: 500 });
    stop();
    client.unmount();
  });

  it("does not try a failed read again: the backend client's fetch already did", async () => {
    const read = vi.fn(() => Promise.reject(new Error("down")));
    expect((await watched(read)).status).toBe("error");
    expect(read).toHaveBeenCalledTimes(1);
  });
});
