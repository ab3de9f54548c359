import type { RealtimeClientOptions } from "@supabase/realtime-js";
import { beforeEach, describe, expect, it, vi } from "vitest";

const made: { endPoint: string; options: unknown; tokens: unknown[] }[] = [];

vi.mock("@supabase/realtime-js", () => ({
  RealtimeClient: class {
    tokens: unknown[] = [];
    constructor(endPoint: string, options: unknown) {
      made.push({ endPoint, options, tokens: this.tokens });
    }
    setAuth(token?: string | null) {
      this.tokens.push(token);
      return Promise.resolve();
    }
    channel(topic: string) {
      return { topic };
    }
    getChannels() {
      return ["joined"];
    }
  },
}));

const { RealtimeClient } = await import("./deferredRealtime");
const options = { params: { apikey: "key" } } as RealtimeClientOptions;

beforeEach(() => {
  made.length = 0;
});

describe("the realtime stand-in", () => {
  it("makes no realtime client and no channel before its code is loaded", () => {
    const realtime = new RealtimeClient("ws://backend/realtime/v1", options);
    void realtime.setAuth("token-1");
    expect(made).toEqual([]);
    expect(realtime.loaded).toBe(false);
    expect(realtime.getChannels()).toEqual([]);
    expect(() => realtime.channel("notes")).toThrow(/before realtime was loaded/);
  });

  it("makes the real client once, with the same address and options, and hands it the kept tokens in order", async () => {
    const realtime = new RealtimeClient("ws://backend/realtime/v1", options);
    void realtime.setAuth("token-1");
    void realtime.setAuth();
    void realtime.setAuth("token-2");
    const [first, second] = await Promise.all([realtime.load(), realtime.load()]);
    expect(first).toBe(second);
    expect(made).toEqual([
      { endPoint: "ws://backend/realtime/v1", options, tokens: ["token-1", undefined, "token-2"] },
    ]);
    void realtime.setAuth("token-3");
    expect(made[0].tokens).toEqual(["token-1", undefined, "token-2", "token-3"]);
    expect(realtime.loaded).toBe(true);
    expect(realtime.channel("notes")).toEqual({ topic: "notes" });
    expect(realtime.getChannels()).toEqual(["joined"]);
  });
});
