// The signed-in layout with its providers: its code comes at sign-in (or at
// once when a session was kept). Apart from the route table, which the
// layout's own parts must not import.
import { lazyScreen } from "./lazyScreen";

export const SIGNED_IN_LAYOUT = lazyScreen(() => import("./SignedInShell").then((m) => m.SignedInShell));
