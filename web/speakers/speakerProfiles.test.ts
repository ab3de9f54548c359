import { beforeEach, describe, expect, it, vi } from "vitest";

// Each request records its chain of calls and resolves to the next scripted result.
const backend = vi.hoisted(() => {
  const requests: unknown[][][] = [];
  const answers: { data?: unknown; error: { message: string } | null }[] = [];
  const from = (table: string) => {
    const calls: unknown[][] = [["from", table]];
    requests.push(calls);
    const builder: Record<string, unknown> = {};
    for (const method of ["select", "update", "eq", "neq", "order"]) {
      builder[method] = (...args: unknown[]) => {
        calls.push([method, ...args]);
        return builder;
      };
    }
    builder.then = (resolve: (value: unknown) => void) => resolve(answers.shift() ?? { data: null, error: null });
    return builder;
  };
  return { requests, answers, from };
});
vi.mock("../shell/backendClient", () => ({ getBackendClient: () => ({ from: backend.from }) }));

import {
  applyOptimistic,
  profileInitials,
  profileSubtitle,
  withMarkedAsMe,
  withRemoved,
  withRenamed,
} from "./speakerProfiles";
import { type SpeakerProfile, speakerProfilesService as service } from "./speakersApi";

const profile = (id: string, is_primary = false): SpeakerProfile => ({
  id,
  display_name: `Name ${id}`,
  is_active: true,
  is_primary,
  match_count: null,
  created_at: "2026-01-01T00:00:00Z",
  updated_at: "2026-01-01T00:00:00Z",
});

const FAILED = { error: { message: "boom" } };

beforeEach(() => {
  backend.requests.length = 0;
  backend.answers.length = 0;
});

describe("speakerProfilesService", () => {
  it("asks for the active profiles' columns, by name", async () => {
    backend.answers.push({ data: [profile("a")], error: null });
    expect(await service.list()).toEqual({ data: [profile("a")], error: null });
    expect(backend.requests).toEqual([
      [
        ["from", "speaker_profiles"],
        ["select", "id, display_name, is_active, is_primary, match_count, created_at, updated_at"],
        ["eq", "is_active", true],
        ["order", "display_name", { ascending: true }],
      ],
    ]);
  });

  it("orders the user's own first, then by recognitions (a missing count as 0), then by name", async () => {
    const row = (id: string, match_count: number | null, is_primary = false) => ({
      ...profile(id, is_primary),
      match_count,
    });
    // As the backend returns them: by name.
    backend.answers.push({
      data: [row("ann", 0), row("bob", null), row("cy", 0), row("me", null, true), row("seen", 3)],
      error: null,
    });
    expect((await service.list()).data?.map((p) => p.id)).toEqual(["me", "seen", "ann", "bob", "cy"]);
  });

  it.each([
    [
      "unmarking the primary",
      () => service.markAsMe("a", true),
      [
        [
          ["update", { is_primary: false }],
          ["eq", "id", "a"],
        ],
      ],
    ],
    [
      "marking another, the old primary cleared first",
      () => service.markAsMe("b", false),
      [
        [
          ["update", { is_primary: false }],
          ["eq", "is_primary", true],
          ["neq", "id", "b"],
        ],
        [
          ["update", { is_primary: true }],
          ["eq", "id", "b"],
        ],
      ],
    ],
    [
      "renaming",
      () => service.rename("a", "Mom"),
      [
        [
          ["update", { display_name: "Mom" }],
          ["eq", "id", "a"],
        ],
      ],
    ],
    [
      "removing, which only deactivates",
      () => service.remove("a"),
      [
        [
          ["update", { is_active: false, is_primary: false }],
          ["eq", "id", "a"],
        ],
      ],
    ],
  ])("writes for %s", async (_case, write, expected) => {
    await write();
    expect(backend.requests.map((calls) => calls.slice(1))).toEqual(expected);
  });

  it.each([
    ["list", () => service.list()],
    ["markAsMe", () => service.markAsMe("a", true)],
    ["rename", () => service.rename("a", "Mom")],
    ["remove", () => service.remove("a")],
  ])("%s answers the backend's failure", async (_name, call) => {
    backend.answers.push(FAILED);
    const { data, error } = await call();
    expect(data).toBeNull();
    expect(error?.message).toBe("boom");
  });

  it("does not mark the new primary when clearing the old one fails", async () => {
    backend.answers.push(FAILED);
    expect((await service.markAsMe("b", false)).error?.message).toBe("boom");
    expect(backend.requests).toHaveLength(1);
  });
});

describe("the optimistic list changes", () => {
  const list = [profile("a", true), profile("b"), profile("c")];
  const primaries = (next: SpeakerProfile[]) => next.filter((p) => p.is_primary).map((p) => p.id);

  it.each([
    ["the primary clicked leaves none", "a", []],
    ["another clicked becomes the only one", "c", ["c"]],
  ])("mark as me: %s", (_case, id, expected) => {
    expect(primaries(withMarkedAsMe(list, id))).toEqual(expected);
  });

  it("rename and remove touch only their profile", () => {
    expect(withRenamed(list, "b", "Mom").map((p) => p.display_name)).toEqual(["Name a", "Mom", "Name c"]);
    expect(withRemoved(list, "b").map((p) => p.id)).toEqual(["a", "c"]);
  });

  it.each([
    ["a write that succeeds keeps the change", null, true],
    ["a scripted failure restores the list and reports", FAILED.error, false],
  ])("%s", async (_case, failure, ok) => {
    const shown: SpeakerProfile[][] = [];
    const fail = vi.fn();
    backend.answers.push(failure ? { error: failure } : { error: null });
    const next = withMarkedAsMe(list, "c");
    const result = await applyOptimistic(
      list,
      next,
      () => service.markAsMe("c", false),
      (l) => shown.push(l),
      fail,
      "Couldn't update your voice profile.",
    );
    expect(result).toBe(ok);
    expect(shown).toEqual(ok ? [next] : [next, list]);
    expect(fail.mock.calls).toEqual(ok ? [] : [["Couldn't update your voice profile."]]);
  });
});

describe("the row texts", () => {
  it.each([
    [true, 5, "This is you"],
    [false, null, "Recognised voice"],
    [false, 0, "Recognised voice"],
    [false, 1, "Recognised in 1 recording"],
    [false, 12, "Recognised in 12 recordings"],
  ])("primary %s with %s matches: %s", (is_primary, match_count, expected) => {
    expect(profileSubtitle({ is_primary, match_count })).toBe(expected);
  });

  it.each([
    ["ada lovelace byron", "AL"],
    ["Mom", "M"],
    ["  two   spaced  ", "TS"],
    ["   ", "·"],
    ["", "·"],
  ])("initials of %j: %s", (name, expected) => {
    expect(profileInitials(name)).toBe(expected);
  });
});
