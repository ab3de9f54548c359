import { expect, test } from "vitest";
import { afterSignIn } from "./returnPath";

test("sign-in leads back only to a page of this application", () => {
  const cases: [unknown, string][] = [
    [{ from: "/shared/abc?x=1" }, "/shared/abc?x=1"],
    [{ from: "/notes/n-1" }, "/notes/n-1"],
    [{ from: "//evil.example/shared/abc" }, "/"],
    [{ from: "https://evil.example/" }, "/"],
    [{ from: "/\\evil.example/" }, "/"],
    [{ from: "/login" }, "/"],
    [{ from: 42 }, "/"],
    [null, "/"],
    [undefined, "/"],
  ];
  for (const [state, path] of cases) expect(afterSignIn(state), JSON.stringify(state)).toBe(path);
});
