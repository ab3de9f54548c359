import { describe, expect, it } from "vitest";
import { BackendError, failureText, settle, toError } from "./result";

describe("a service's failure as an error", () => {
  const thrown = new TypeError("Failed to fetch");
  it.each<[string, unknown, string, string, string | null]>([
    ["an error stays itself", thrown, "TypeError", "Failed to fetch", null],
    [
      "the backend's reported failure keeps its code",
      { message: "duplicate key", code: "23505" },
      "BackendError",
      "duplicate key",
      "23505",
    ],
    ["a reported failure without a message", { message: "" }, "BackendError", "Request failed", null],
    ["a thrown text", "Task list error: denied", "Error", "Task list error: denied", null],
  ])("%s", (_, failure, name, message, code) => {
    const error = toError(failure);
    expect([error.name, error.message, error instanceof BackendError ? error.code : null]).toEqual([
      name,
      message,
      code,
    ]);
    if (failure instanceof Error) expect(error).toBe(failure);
  });

  it("settles steps that throw into the answer's error, and answers what they return", async () => {
    expect(await settle(async () => 7)).toEqual({ data: 7, error: null });
    const { data, error } = await settle(async () => Promise.reject(thrown));
    expect(data).toBeNull();
    expect(error).toBe(thrown);
  });

  it.each([
    [new Error("Name required"), "Name required"],
    [new Error(""), "Couldn't save label"],
    [null, "Couldn't save label"],
    ["not an error", "Couldn't save label"],
  ])("the text shown for %s", (failure, text) => {
    expect(failureText(failure, "Couldn't save label")).toBe(text);
  });
});
