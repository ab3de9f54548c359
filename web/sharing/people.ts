// How the sharing screens name a person.

export interface KnownPerson {
  displayName: string | null;
  username: string | null;
}

/** The display name, else "@" and the user name, else the address. */
export function personLabel(email: string, known: KnownPerson | null | undefined): string {
  const name = known?.displayName?.trim();
  if (name) return name;
  const username = known?.username?.trim();
  if (username) return `@${username}`;
  return email;
}

/** The letter in a person's circle: the label's first, without the "@". */
export const initialOf = (label: string) => (label.replace(/^@/, "").charAt(0) || "?").toUpperCase();
