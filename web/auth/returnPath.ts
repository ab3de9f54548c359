// Where sign-in leads: home, except for a visitor who opened a shared note's
// link while signed out (a copied link opened in a browser), who is led back
// to that note.
import type { Location } from "react-router";

interface SignInReturn {
  from: string;
}

// A shared note's address: its token is one URL-safe part.
const SHARED_NOTE = /^\/shared\/[A-Za-z0-9_-]+$/;

/** The history state the sign-in page is given by the page a visitor was sent away from. */
export const signInReturn = (location: Location): SignInReturn => ({ from: location.pathname });

/** The page after sign-in: the shared note the visitor asked for, else "/". */
export function afterSignIn(state: unknown): string {
  const from = (state as Partial<SignInReturn> | null)?.from;
  const path = typeof from === "string" ? from.split(/[?#]/)[0] : "";
  return SHARED_NOTE.test(path) ? path : "/";
}
