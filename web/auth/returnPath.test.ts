import { expect, test } from "vitest";
import { afterSignIn } from "./returnPath";

test("sign-in leads back only to a shared note of this application, else home", () => {
  const cases: [unknown, string][] = [
    [{ from: "/shared/abc_-1" }, "/shared/abc_-1"],
    [{ from: "/shared/abc?x=1#y" }, "/shared/abc"],
    [{ from: "/shared/a/b" }, "/"],
    [{ from: "/settings" }, "/"],
    [{ from: "/shared" }, "/"],
    [{ from: "//evil.example/shared/abc" }, "/"],
    [{ from: "https://evil.example/shared/abc" }, "/"],
    [{ from: "/\\evil.example/shared/abc" }, "/"],
    [{ from: 42 }, "/"],
    [null, "/"],
    [undefined, "/"],
  ];
  for (const [state, path] of cases) expect(afterSignIn(state), JSON.stringify(state)).toBe(path);
});
