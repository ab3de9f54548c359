import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";

const backend = vi.hoisted(() => ({
  user: null as { id: string } | null,
  row: null as Promise<{ data: unknown; error: unknown }> | null,
  writes: [] as unknown[],
}));
vi.mock("../session/AuthProvider", () => ({ useAuth: () => ({ user: backend.user }) }));
vi.mock("../../shell/backendClient", () => ({
  getBackendClient: () => ({
    from: () => ({
      select: () => ({ eq: () => ({ maybeSingle: () => backend.row }) }),
      upsert: async ({ theme_mode }: { theme_mode: unknown }) => {
        backend.writes.push({ theme_mode });
        return { error: null };
      },
    }),
  }),
}));

const { ThemeProvider, useTheme } = await import("./ThemeProvider");
type Theme = ReturnType<typeof useTheme>;

let theme: Theme;
const keep = (value: Theme) => {
  theme = value;
};
function Grab() {
  keep(useTheme());
  return null;
}
const isDark = () => document.documentElement.classList.contains("dark");
const stored = () => localStorage.getItem("nemba_theme_mode");

describe("ThemeProvider", () => {
  let view: ReturnType<typeof render> | null = null;
  beforeEach(() => {
    localStorage.clear();
    backend.user = null;
    backend.row = null;
    backend.writes = [];
  });
  afterEach(() => view?.unmount());

  it("a stored value other than the three modes starts in mode system", () => {
    localStorage.setItem("nemba_theme_mode", "DARK");
    view = render(
      <ThemeProvider>
        <Grab />
      </ThemeProvider>,
    );
    expect(theme.themeMode).toBe("system");
  });

  it("the row's mode is adopted at sign-in, unless the user chose one while it was being read", async () => {
    localStorage.setItem("nemba_theme_mode", "light");
    let answer!: (value: { data: unknown; error: unknown }) => void;
    backend.row = new Promise((resolve) => (answer = resolve));
    backend.user = { id: "u1" };
    view = render(
      <ThemeProvider>
        <Grab />
      </ThemeProvider>,
    );
    await act(() => theme.setThemeMode("system"));
    await act(async () => answer({ data: { theme_mode: "dark" }, error: null }));
    expect(theme.themeMode).toBe("system");
    expect(stored()).toBe("system");
    expect(isDark()).toBe(false);
    expect(backend.writes).toEqual([{ theme_mode: "system" }]);

    view.unmount();
    backend.row = Promise.resolve({ data: { theme_mode: "dark" }, error: null });
    view = render(
      <ThemeProvider>
        <Grab />
      </ThemeProvider>,
    );
    await act(async () => undefined);
    expect(theme.themeMode).toBe("dark");
    expect(stored()).toBe("dark");
    expect(isDark()).toBe(true);
  });

  it("signed out, a chosen mode changes the window and browser storage and writes nothing", async () => {
    view = render(
      <ThemeProvider>
        <Grab />
      </ThemeProvider>,
    );
    await act(() => theme.setThemeMode("dark"));
    expect(isDark()).toBe(true);
    expect(stored()).toBe("dark");
    expect(backend.writes).toEqual([]);
  });

  it("one user's choice is neither the sign-in screen's nor the next user's, and comes back to its user", async () => {
    const rows: Record<string, unknown> = {};
    const as = async (user: { id: string } | null) => {
      backend.user = user;
      backend.row = Promise.resolve({ data: user ? (rows[user.id] ?? null) : null, error: null });
      view?.unmount();
      view = render(
        <ThemeProvider>
          <Grab />
        </ThemeProvider>,
      );
      await act(async () => undefined);
      return theme.themeMode;
    };
    await as({ id: "ann" });
    await act(() => theme.setThemeMode("dark"));
    rows.ann = { theme_mode: "dark" };
    expect([await as(null), await as({ id: "bob" }), stored(), await as({ id: "ann" })]).toEqual([
      "system",
      "system",
      "system",
      "dark",
    ]);
  });

  it("useTheme outside the provider throws", () => {
    expect(() => render(<Grab />)).toThrow("useTheme must be used within ThemeProvider");
  });
});
