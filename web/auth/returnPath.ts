// Where sign-in leads: back to the signed-in page a signed-out visitor asked
// for (a shared note's link opened in a browser), else home.
import type { Location } from "react-router";

interface SignInReturn {
  from: string;
}

/** The history state the sign-in page is given by the page a visitor was sent away from. */
export const signInReturn = (location: Location): SignInReturn => ({ from: `${location.pathname}${location.search}${location.hash}` });

/** The page after sign-in: the one asked for when it is a page of this application, else "/". */
export function afterSignIn(state: unknown): string {
  const from = (state as Partial<SignInReturn> | null)?.from;
  if (typeof from !== "string" || !from.startsWith("/")) return "/";
  // Read as an address, so that "//host" or "/\host" cannot lead elsewhere.
  const here = "http://here.invalid";
  const url = new URL(from, here);
  return url.origin === here && url.pathname !== "/login" ? `${url.pathname}${url.search}${url.hash}` : "/";
}
