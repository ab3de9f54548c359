import { AuthApiError, AuthRetryableFetchError, isAuthRetryableFetchError, type Session } from "@supabase/supabase-js";
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";

const backend = vi.hoisted(() => ({
  answer: { data: { session: null }, error: null } as { data: { session: Session | null }; error: unknown },
  kept: null as Session | null,
  listeners: [] as Array<(event: string, session: Session | null) => void>,
  asked: 0,
}));
vi.mock("../../shell/backendClient", () => ({
  getBackendClient: () => ({
    auth: {
      getSession: async () => {
        backend.asked += 1;
        return backend.answer;
      },
      onAuthStateChange: (listener: (event: string, session: Session | null) => void) => {
        backend.listeners.push(listener);
        return { data: { subscription: { unsubscribe: () => undefined } } };
      },
    },
  }),
  isAuthRetryableFetchError,
}));
vi.mock("../../shell/storedSession", () => ({ storedSession: () => backend.kept }));
vi.mock("../../shell/native", () => ({ deepLinks: { onOpenUrl: () => Promise.reject(new Error("no shell")) } }));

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
    [
      "a refresh that got no answer keeps the user signed in",
      new AuthRetryableFetchError("Load failed", 0),
      "kept-user",
    ],
    [
      "a refresh the backend refused signs out",
      new AuthApiError("Invalid Refresh Token", 400, "refresh_token_not_found"),
      null,
    ],
    [
      "a refresh the server failed for now keeps the user signed in",
      new AuthRetryableFetchError("Bad Gateway", 502),
      "kept-user",
    ],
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

describe("AuthProvider with nothing kept", () => {
  let view: ReturnType<typeof render> | null = null;
  afterEach(() => {
    view?.unmount();
    window.history.replaceState(null, "", "/");
  });

  const mount = () => {
    backend.answer = { data: { session: null }, error: null };
    backend.kept = null;
    backend.asked = 0;
    seen = "not drawn";
    view = render(
      <AuthProvider>
        <Who />
      </AuthProvider>,
    );
  };
  const nextPaint = () => act(() => new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done, 10))));

  it("answers nobody at once and asks the client only after the first paint", async () => {
    mount();
    expect(seen).toBeNull();
    await act(async () => undefined);
    expect(backend.asked).toBe(0);
    await nextPaint();
    expect(backend.asked).toBe(1);
    expect(seen).toBeNull();
  });

  it.each(["#access_token=a&refresh_token=r", "?code=abc", "#error=x&error_description=denied"])(
    "waits for the client when the page's address carries a sign-in result (%s)",
    async (address) => {
      window.history.replaceState(null, "", "/" + address);
      mount();
      expect(seen).toBeUndefined();
      await act(async () => undefined);
      expect(backend.asked).toBe(1);
      expect(seen).toBeNull();
    },
  );
});
