import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import type { CalendarEvent, CalendarEventRow } from "../calendarTypes";

const service = vi.hoisted(() => ({
  linked: [] as unknown[],
  linkError: null as Error | null,
  getLinkedEvents: vi.fn(async () => service.linked),
  linkNoteToEvent: vi.fn(async () => ({ data: null, error: service.linkError })),
  unlinkNoteFromEvent: vi.fn(async () => ({ data: null, error: null as Error | null })),
}));
vi.mock("../meetingsApi", async (original) => ({
  ...(await original<typeof import("../meetingsApi")>()),
  calendarService: service,
}));
vi.mock("../../recording", () => ({ AttendeeList: () => null }));
// The chip stands in as its title, one button that picks `chosen` and an empty one that clears.
vi.mock("./LinkedEventChip", () => ({
  LinkedEventChip: ({
    event,
    onSelect,
    onClear,
  }: {
    event: { title: string } | null;
    onSelect: (e: unknown) => void;
    onClear: () => void;
  }) => (
    <>
      <button type="button" onClick={() => onSelect(chosen)}>
        {event ? event.title : "Link to a meeting"}
      </button>
      <button type="button" aria-label="Clear" onClick={onClear} />
    </>
  ),
}));

import { LinkedEventRow } from "./LinkedEventRow";

const stored = {
  id: "ev-old",
  title: "Standup",
  start_time: "2026-03-02T09:00:00Z",
  all_day: false,
  attendees: null,
} as CalendarEventRow;
const chosen = {
  id: "ev-new",
  title: "Design review",
  start_time: "2026-03-02T10:00:00Z",
  all_day: false,
} as CalendarEvent;

async function chooseOnRow() {
  const view = render(<LinkedEventRow noteId="n1" onAttendees={() => undefined} />);
  await view.settle();
  await act(async () => view.container.querySelector("button")!.click());
  await view.settle();
  return view;
}

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  service.linked = [stored];
  service.linkError = null;
});

describe("the note page's linked event", () => {
  it("choosing another event replaces the link and shows it", async () => {
    const view = await chooseOnRow();
    expect(service.unlinkNoteFromEvent).toHaveBeenCalledWith("n1", "ev-old");
    expect(service.linkNoteToEvent).toHaveBeenCalledWith("n1", "ev-new");
    expect(view.container.textContent).toBe("Design review");
    view.unmount();
  });

  it("a refused link shows what the note is linked to afterwards, not the choice", async () => {
    service.linkError = new Error("permission denied");
    service.getLinkedEvents.mockImplementationOnce(async () => [stored]).mockImplementationOnce(async () => []);
    const view = await chooseOnRow();
    expect(view.container.textContent).toBe("Link to a meeting");
    view.unmount();
  });

  it("a cleared link goes at once, and comes back when the unlink fails", async () => {
    let fail = () => undefined as void;
    service.unlinkNoteFromEvent.mockImplementationOnce(
      () => new Promise((resolve) => (fail = () => resolve({ data: null, error: new Error("offline") }))),
    );
    const view = render(<LinkedEventRow noteId="n1" onAttendees={() => undefined} />);
    await view.settle();
    act(() => view.container.querySelector<HTMLButtonElement>("[aria-label=Clear]")!.click());
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(view.container.textContent).toBe("Link to a meeting");
    fail();
    await view.settle();
    expect(view.container.textContent).toBe("Standup");
    view.unmount();
  });
});
