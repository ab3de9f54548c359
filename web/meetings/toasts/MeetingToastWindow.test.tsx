import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";

const shell = vi.hoisted(() => ({ calls: [] as string[], finishOpen: () => undefined as void }));
vi.mock("../../shell/native", () => ({
  isDesktopShell: () => true,
  emit: async (event: { name: string }) => void shell.calls.push(`emit ${event.name}`),
  opener: {
    openUrl: (url: string) => {
      shell.calls.push(`open ${url}`);
      return new Promise<void>((resolve) => {
        shell.finishOpen = resolve;
      });
    },
  },
  windows: {
    labels: async () => ["main"],
    get: () => ({ show: async () => undefined, unminimize: async () => undefined, setFocus: async () => undefined }),
    current: () => ({ close: async () => void shell.calls.push("close"), startDragging: async () => undefined }),
  },
}));

import { nativeEvents } from "../../shell/catalogue";
import { MeetingToastWindow } from "./MeetingToastWindow";

const button = (name: string) => [...document.querySelectorAll("button")].find((b) => b.textContent?.includes(name))!;

let view: ReturnType<typeof render> | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
  shell.calls.length = 0;
});

describe("the meeting toast's buttons", () => {
  it.each([
    ["Join meeting", ["open https://meet.example.test/abc", "close"]],
    ["Start note-taking", [`emit ${nativeEvents.trayQuickNote.name}`, "close"]],
  ])("a double press of %s acts once", async (name, expected) => {
    window.history.replaceState(
      null,
      "",
      "/index.html?nemba-window=meeting-toast&eventId=e1&title=Review&join=https%3A%2F%2Fmeet.example.test%2Fabc",
    );
    view = render(<MeetingToastWindow />);
    act(() => button(name).click());
    act(() => button(name).click());
    await act(async () => shell.finishOpen());
    expect(shell.calls).toEqual(expected);
  });
});
