// The session provider: who is signed in, its changes, sign-out, and the
// routing of incoming "nemba" URLs while the main application runs.
import type { Session, User } from "@supabase/supabase-js";
import { createContext, type ReactNode, useContext, useEffect, useMemo, useState } from "react";
import { loadBackend } from "../../shell/backendLoader";
import { calendarCallbackUrl } from "../../shell/config";
import { deepLinks, type Unlisten } from "../../shell/native";
import { storedSession } from "../../shell/storedSession";
import { afterNextPaint } from "../ui/afterFirstPaint";
import { type DeepLinkTarget, PAGE_EVENTS, routeDeepLink } from "./deepLinks";
import { providerSignIn, SIGN_IN_TOO_LATE } from "./pendingFlow";

export interface AuthState {
  user: User | null;
  session: Session | null;
  loading: boolean;
  signOut: () => Promise<void>;
}

const outside: AuthState = { user: null, session: null, loading: true, signOut: async () => undefined };
const AuthContext = createContext<AuthState>(outside);

const raise = (event: string, detail: Record<string, string>) =>
  window.dispatchEvent(new CustomEvent(event, { detail }));

const deepLinkTarget: DeepLinkTarget = {
  signInState: () => providerSignIn.state(),
  setSession(accessToken, refreshToken) {
    providerSignIn.end();
    void loadBackend().then(({ getBackendClient }) =>
      getBackendClient().auth.setSession({ access_token: accessToken, refresh_token: refreshToken }),
    );
  },
  signInTooLate() {
    // The sign-in screen shows it on its error line, as it does a provider's error.
    providerSignIn.end();
    raise(PAGE_EVENTS.callbackError, { error: "sign_in_timeout", description: SIGN_IN_TOO_LATE });
  },
  raise,
  calendarRedirectUri: calendarCallbackUrl,
};

async function signOut(): Promise<void> {
  const { getBackendClient } = await loadBackend();
  await getBackendClient().auth.signOut();
}

/**
 * Nothing kept in browser storage and no sign-in result in the page's
 * address: the client's first report can only be "nobody", so the sign-in
 * screen is drawn without waiting for the client's library, which comes
 * after that first paint.
 */
function nobodyToFind(): boolean {
  return (
    storedSession() === null &&
    !/(access_token|error_description|code)=/.test(window.location.hash + window.location.search)
  );
}

export function AuthProvider({ children }: { children: ReactNode }) {
  const [session, setSession] = useState<Session | null>(null);
  const [loading, setLoading] = useState(() => !nobodyToFind());

  useEffect(() => {
    let mounted = true;
    const adopt = (next: Session | null) => {
      if (!mounted) return;
      setSession(next);
      setLoading(false);
    };
    let stopChanges: (() => void) | null = null;
    const ask = () =>
      void loadBackend().then(({ getBackendClient, isAuthRetryableFetchError }) => {
        if (!mounted) return;
        const { auth } = getBackendClient();
        // A kept session whose refresh could not be done now (no response, or the
        // server failing) stays signed in: the library keeps it and tries again,
        // and the screens say that the server cannot be reached.
        void auth
          .getSession()
          .then(({ data, error }) =>
            adopt(data.session ?? (isAuthRetryableFetchError(error) ? storedSession() : null)),
          );
        // The first state is the one above; the library's own first event would say "none" for such a session.
        const { data } = auth.onAuthStateChange((event, next) => event !== "INITIAL_SESSION" && adopt(next));
        stopChanges = () => data.subscription.unsubscribe();
      });
    if (nobodyToFind()) afterNextPaint(ask);
    else ask();

    let unlisten: Unlisten | null = null;
    deepLinks
      .onOpenUrl((urls) => routeDeepLink(Array.isArray(urls) ? urls : [], deepLinkTarget))
      .then(
        (stop) => (mounted ? (unlisten = stop) : stop()),
        () => undefined, // outside the desktop shell there are no incoming URLs
      );
    return () => {
      mounted = false;
      stopChanges?.();
      unlisten?.();
    };
  }, []);

  const value = useMemo<AuthState>(
    () => ({ user: session?.user ?? null, session, loading, signOut }),
    [session, loading],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthState {
  return useContext(AuthContext);
}
