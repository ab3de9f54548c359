import { describe, expect, test } from "vitest";
import { reduceUsername, USERNAME_FAILED, USERNAME_TAKEN, usernameSaveMessage } from "./username";

describe("reduceUsername", () => {
  test.each([
    ["Ada+Lovelace1", "adalovelace1"],
    ["grace.hopper_-", "grace.hopper_-"],
    ["  spaced out  ", "spacedout"],
    ["Ünïcode@name!", "ncodename"],
    ["a".repeat(30), "a".repeat(24)],
    ["AB".repeat(20), "ab".repeat(12)],
    ["", ""],
  ])("%j keeps %j", (typed, kept) => {
    expect(reduceUsername(typed)).toBe(kept);
  });
});

describe("usernameSaveMessage", () => {
  test.each([
    [{ code: "23505", message: "whatever" }, USERNAME_TAKEN],
    [{ message: 'duplicate key value violates unique constraint "user_settings_username_key"' }, USERNAME_TAKEN],
    [{ message: "Value must be UNIQUE" }, USERNAME_TAKEN],
    [{ code: "42501", message: "permission denied" }, "permission denied"],
    [{}, USERNAME_FAILED],
  ])("%j → %j", (error, message) => {
    expect(usernameSaveMessage(error)).toBe(message);
  });
});
