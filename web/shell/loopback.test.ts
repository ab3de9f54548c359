import { describe, expect, it } from "vitest";
import { isLoopbackUrl } from "./loopback";

describe("isLoopbackUrl", () => {
  it.each<[string, boolean]>([
    ["http://127.0.0.1:54321", true],
    ["http://127.8.9.10", true],
    ["http://localhost:54321/", true],
    ["http://[::1]:54321", true],
    ["https://127.0.0.1.example.com", false],
    ["https://abcdefgh.nemba.app", false],
    ["not a url", false],
  ])("%s → %s", (url, local) => {
    expect(isLoopbackUrl(url)).toBe(local);
  });
});
