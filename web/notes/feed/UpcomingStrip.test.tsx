import { describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import type { FeedCalendarEvent } from "./calendarSlot";
import { UpcomingStrip } from "./UpcomingStrip";

const inAnHour = (id: string, title: string): FeedCalendarEvent => ({
  id,
  title,
  start_time: new Date(Date.now() + 3_600_000).toISOString(),
  end_time: new Date(Date.now() + 7_200_000).toISOString(),
});

describe("the upcoming strip", () => {
  // The heading counts the events it shows; with none it says what there is instead.
  it.each<[string, FeedCalendarEvent[], boolean | null, string | null, string | null]>([
    ["two events", [inAnHour("a", "Design review"), inAnHour("b", "Standup")], true, "Upcoming 2", "Design review"],
    ["no events, no calendar", [], false, "Upcoming", "Connect your calendar"],
    ["no events, a calendar", [], true, "Upcoming", "No upcoming events"],
    ["no events, connections not read yet", [], null, null, null],
  ])("%s", (_, events, connected, heading, shown) => {
    const view = render(
      <UpcomingStrip events={events} connected={connected} onPick={vi.fn()} onJoin={vi.fn()} onConnect={vi.fn()} />,
    );
    expect(view.container.querySelector("h2")?.textContent.trim() ?? null).toBe(heading);
    if (shown) expect(view.container.textContent).toContain(shown);
    else expect(view.container.innerHTML).toBe("");
    view.unmount();
  });
});
