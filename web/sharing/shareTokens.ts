// The invitees typed into the share dialog: each token is an e-mail address
// or a user name. A leading "@" marks a user name; any other token holding
// an "@" is an address; a token without one is a user name.

export type Invitee = { kind: "email" | "username"; value: string };

export type TokenParse = { invitee: Invitee } | { invalid: string } | null;

// The backend takes one "@" with text on both sides and no white space.
const EMAIL = /^[^\s@]+@[^\s@]+$/;

/** One token: null when blank, `invalid` for an address the backend would refuse. */
export function parseToken(text: string): TokenParse {
  const token = text.trim().toLowerCase();
  if (token.startsWith("@")) {
    const name = token.slice(1).trim();
    if (!name) return null;
    return name.includes("@") || /\s/.test(name) ? { invalid: token } : { invitee: { kind: "username", value: name } };
  }
  if (!token) return null;
  if (token.includes("@")) return EMAIL.test(token) ? { invitee: { kind: "email", value: token } } : { invalid: token };
  return /\s/.test(token) ? { invalid: token } : { invitee: { kind: "username", value: token } };
}

const same = (a: Invitee, b: Invitee) => a.kind === b.kind && a.value === b.value;

/** The pending list with the tokens added (blank and repeated ones dropped), and the tokens refused. */
export function addTokens(
  pending: readonly Invitee[],
  texts: readonly string[],
): { pending: Invitee[]; invalid: string[] } {
  const next = [...pending];
  const invalid: string[] = [];
  for (const text of texts) {
    const parsed = parseToken(text);
    if (!parsed) continue;
    if ("invalid" in parsed) invalid.push(parsed.invalid);
    else if (!next.some((item) => same(item, parsed.invitee))) next.push(parsed.invitee);
  }
  return { pending: next, invalid };
}

/** A pasted text as its tokens: split at commas, semicolons and white space. */
export const splitPaste = (text: string): string[] => text.split(/[,;\s]+/).filter(Boolean);

/** How a pending token shows as a chip. */
export const chipText = (invitee: Invitee) => (invitee.kind === "username" ? `@${invitee.value}` : invitee.value);

/** The share request's lists; each left out when empty. */
export function inviteeLists(pending: readonly Invitee[]): { emails?: string[]; usernames?: string[] } {
  const emails = pending.filter((item) => item.kind === "email").map((item) => item.value);
  const usernames = pending.filter((item) => item.kind === "username").map((item) => item.value);
  return { ...(emails.length ? { emails } : {}), ...(usernames.length ? { usernames } : {}) };
}

/** The pending list once a share came back: the tokens sent leave it, except user names without an account; tokens added meanwhile stay. */
export const pendingAfterShare = (
  pending: readonly Invitee[],
  sent: readonly Invitee[],
  notFound: readonly string[],
): Invitee[] =>
  pending.filter(
    (item) => !sent.some((other) => same(other, item)) || (item.kind === "username" && notFound.includes(item.value)),
  );
