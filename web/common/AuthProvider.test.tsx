import { AuthApiError, AuthRetryableFetchError, type Session } from "@supabase/supabase-js";
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "../testing/render";

const backend = vi.hoisted(() => ({
  answer: { data: { session: null }, error: null } as { data: { session: Session | null }; error: unknown },
  kept: null as Session | null,
  listeners: [] as Array<(event: string, session: Session | null) => void>,
}));
vi.mock("../shell/backendClient", () => ({
  getBackendClient: () => ({
    auth: {
      getSession: async () => backend.answer,
      onAuthStateChange: (listener: (event: string, session: Session | null) => void) => {
        backend.listeners.push(listener);
        return { data: { subscription: { unsubscribe: () => undefined } } };
      },
    },
  }),
  storedSession: () => backend.kept,
}));
vi.mock("../shell/native", () => ({ deepLinks: { onOpenUrl: () => Promise.reject(new Error("no shell")) } }));

const { AuthProvider, useAuth } = await import("./AuthProvider");

const session = (id: string) => ({ access_token: "a", refresh_token: "r", user: { id } }) as unknown as Session;
let seen: string | null | undefined;
const keep = (value: string | null | undefined) => {
  seen = value;
};
function Who() {
  const { user, loading } = useAuth();
  keep(loading ? undefined : (user?.id ?? null));
  return null;
}

async function start(error: unknown) {
  backend.answer = { data: { session: null }, error };
  backend.kept = session("kept-user");
  backend.listeners = [];
  const view = render(
    <AuthProvider>
      <Who />
    </AuthProvider>,
  );
  await act(async () => undefined);
  return view;
}

describe("AuthProvider restoring a kept session", () => {
  let view: ReturnType<typeof render> | null = null;
  afterEach(() => view?.unmount());

  it.each<[string, unknown, string | null]>([
    ["a refresh that got no answer keeps the user signed in", new AuthRetryableFetchError("Load failed", 0), "kept-user"],
    ["a refresh the backend refused signs out", new AuthApiError("Invalid Refresh Token", 400, "refresh_token_not_found"), null],
    ["a refresh the server failed for now keeps the user signed in", new AuthRetryableFetchError("Bad Gateway", 502), "kept-user"],
  ])("%s", async (_name, error, user) => {
    view = await start(error);
    expect(seen).toBe(user);
  });

  it("the library's own first event does not undo it; a later sign-out does", async () => {
    view = await start(new AuthRetryableFetchError("Load failed", 0));
    act(() => backend.listeners.forEach((listener) => listener("INITIAL_SESSION", null)));
    expect(seen).toBe("kept-user");
    act(() => backend.listeners.forEach((listener) => listener("TOKEN_REFRESHED", session("kept-user"))));
    expect(seen).toBe("kept-user");
    act(() => backend.listeners.forEach((listener) => listener("SIGNED_OUT", null)));
    expect(seen).toBeNull();
  });
});
