import { describe, expect, it, vi } from "vitest";

const invoke = vi.fn();
vi.mock("../shell/native", () => ({ invoke: (...args: unknown[]) => invoke(...args) }));

import { commands } from "../shell/catalogue";
import { requestMicrophonePermission } from "./systemAudio";

describe("permission wrappers", () => {
  it("a failing microphone request is ignored", async () => {
    invoke.mockRejectedValueOnce(`Command ${commands.requestMicrophonePermission.name} not found`);
    await expect(requestMicrophonePermission()).resolves.toBeUndefined();
    expect(invoke).toHaveBeenCalledWith(commands.requestMicrophonePermission);
  });
});
