import { describe, expect, test } from "vitest";
import { addTokens, type Invitee, inviteeLists, pendingAfterShare, splitPaste } from "./shareTokens";

const email = (value: string): Invitee => ({ kind: "email", value });
const user = (value: string): Invitee => ({ kind: "username", value });

describe("share tokens", () => {
  test.each<[string, string[], Invitee[], string[]]>([
    ["an address in capitals", ["  Ada@Example.TEST "], [email("ada@example.test")], []],
    ["a user name with a leading @", ["@Grace"], [user("grace")], []],
    ["a bare word is a user name", ["linus"], [user("linus")], []],
    ["blank tokens and a lone @", ["", "   ", "@"], [], []],
    [
      "repeats, also across case and the @",
      ["bob@x.io", "BOB@x.io", "@sam", "sam"],
      [email("bob@x.io"), user("sam")],
      [],
    ],
    ["an address with nothing after the @", ["bob@"], [], ["bob@"]],
    ["an address with two @", ["a@b@c"], [], ["a@b@c"]],
    ["a user name holding an @", ["@a@b.c"], [], ["@a@b.c"]],
    [
      "a pasted list",
      splitPaste("ada@x.io; bob@y.io,\n@cy\tdee"),
      [email("ada@x.io"), email("bob@y.io"), user("cy"), user("dee")],
      [],
    ],
  ])("%s", (_case, texts, pending, invalid) => {
    expect(addTokens([], texts)).toEqual({ pending, invalid });
  });

  test("tokens already pending are not added again", () => {
    const first = addTokens([], ["ada@x.io"]).pending;
    expect(addTokens(first, ["ADA@x.io", "@ada"]).pending).toEqual([email("ada@x.io"), user("ada")]);
  });

  test("the request lists leave out what is empty", () => {
    expect(inviteeLists([email("a@x.io"), user("b")])).toEqual({ emails: ["a@x.io"], usernames: ["b"] });
    expect(inviteeLists([user("b")])).toEqual({ usernames: ["b"] });
    expect(inviteeLists([])).toEqual({});
  });

  test("after a share only the user names without an account stay, and tokens added while it ran", () => {
    const sent = [email("a@x.io"), user("found"), user("ghost")];
    const now = [...sent, email("late@x.io")];
    expect(pendingAfterShare(now, sent, ["ghost"])).toEqual([user("ghost"), email("late@x.io")]);
    expect(pendingAfterShare(sent, sent, [])).toEqual([]);
  });
});
