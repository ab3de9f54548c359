import { act } from "react";
import { MemoryRouter } from "react-router";
import { describe, expect, it, vi } from "vitest";
import { render } from "../testing/render";

const service = vi.hoisted(() => ({ list: vi.fn(), markAsMe: vi.fn(), rename: vi.fn(), remove: vi.fn() }));
vi.mock("./speakersApi", async (original) => ({ ...(await original<object>()), speakerProfilesService: service }));
vi.mock("../common/session/AuthProvider", () => ({ useAuth: () => ({ user: { id: "u1" } }) }));

import { SpeakerProfilesScreen } from "./SpeakerProfilesScreen";

const row = (id: string, display_name: string, is_primary: boolean) => ({
  id,
  display_name,
  is_primary,
  is_active: true,
  match_count: 1,
  created_at: "",
  updated_at: "",
});

// What the backend holds: a write that succeeds changes it, and the screen reads it again.
let stored = [row("a", "Ada", true), row("b", "Bob", false)];

async function screen() {
  stored = [row("a", "Ada", true), row("b", "Bob", false)];
  service.list.mockImplementation(() => Promise.resolve({ data: stored, error: null }));
  const view = render(
    <MemoryRouter>
      <SpeakerProfilesScreen />
    </MemoryRouter>,
  );
  await view.settle();
  const rows = () => [...view.container.querySelectorAll(".speakers-row")];
  const primaries = () =>
    rows()
      .filter((r) => r.classList.contains("primary"))
      .map((r) => r.querySelector(".speakers-name")?.textContent);
  const error = () => view.container.querySelector('[role="alert"]')?.textContent ?? null;
  return { view, rows, primaries, error };
}

describe("SpeakerProfilesScreen", () => {
  it.each([
    [
      "a write that succeeds keeps the new primary",
      () => {
        stored = [row("a", "Ada", false), row("b", "Bob", true)];
        return Promise.resolve({ data: null, error: null });
      },
      ["Bob"],
      null,
    ],
    [
      "a scripted failure restores the list and shows why",
      () => Promise.resolve({ data: null, error: new Error("boom") }),
      ["Ada"],
      "Couldn't update your voice profile.",
    ],
  ])("%s", async (_case, answer, expected, message) => {
    service.markAsMe.mockImplementation(answer);
    const { view, rows, primaries, error } = await screen();
    await act(async () => void (rows()[1] as HTMLElement).click());
    await view.settle();
    expect(service.markAsMe).toHaveBeenLastCalledWith("b", false);
    expect(primaries()).toEqual(expected);
    expect(error()).toBe(message);
    view.unmount();
  });

  it("keeps Save disabled for a name of only spaces", async () => {
    const { view } = await screen();
    act(() => (view.container.querySelector('[aria-label="Rename profile"]') as HTMLElement).click());
    const input = document.querySelector<HTMLInputElement>('[role="dialog"] input')!;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    act(() => {
      setValue.call(input, "   ");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    const save = [...document.querySelectorAll<HTMLButtonElement>('[role="dialog"] button')].find(
      (b) => b.textContent === "Save",
    )!;
    expect(save.disabled).toBe(true);
    expect(service.rename).not.toHaveBeenCalled();
    view.unmount();
  });
});
