import { AuthApiError, AuthRetryableFetchError } from "@supabase/supabase-js";
import { describe, expect, it } from "vitest";
import { SERVER_UNREACHABLE } from "../common/server/unreachable";
import { failureMessage } from "./failureMessage";

describe("failureMessage", () => {
  it.each<[string, unknown, string]>([
    ["fetch's failure in Chromium", new TypeError("Failed to fetch"), SERVER_UNREACHABLE],
    ["fetch's failure in WebKit", new TypeError("Load failed"), SERVER_UNREACHABLE],
    ["the backend client's failure to send", new AuthRetryableFetchError("Load failed", 0), SERVER_UNREACHABLE],
    ["a server that answered with an error status", new AuthRetryableFetchError("Bad Gateway", 502), "Bad Gateway"],
    [
      "the backend's own message",
      new AuthApiError("Invalid login credentials", 400, "invalid_credentials"),
      "Invalid login credentials",
    ],
    ["a failure without a message", new Error(""), "Sign in failed"],
    ["a thrown text", "nope", "Sign in failed"],
    ["no failure, only no result", null, "Sign in failed"],
  ])("%s", (_name, error, shown) => {
    expect(failureMessage(error, "Sign in failed")).toBe(shown);
  });
});
