import { describe, expect, it } from "vitest";
import { relativeDueText, statusBadge, urgencyBadge } from "./taskText";

const NOW = Date.parse("2026-03-10T12:00:00Z");
const at = (offsetMs: number) => new Date(NOW + offsetMs).toISOString();

describe("task texts", () => {
  it.each([
    [90_000, "in 1m"],
    [-3 * 3_600_000, "3h ago"],
    [-20_000, "Just now"],
    [20_000, "Now"],
    [2 * 86_400_000 + 5 * 3_600_000, "in 2d"],
    [-(59 * 60_000 + 59_000), "59m ago"],
  ])("a due time %i ms away reads %s", (offset, text) => {
    expect(relativeDueText(at(offset), NOW)).toBe(text);
  });

  it("shows an unknown urgency as low and an unknown status as pending", () => {
    expect(urgencyBadge("someday")).toEqual({ label: "Low", tone: "grey" });
    expect(urgencyBadge("critical")).toEqual({ label: "Critical", tone: "red" });
    expect(statusBadge(undefined)).toEqual({ label: "Pending", tone: "amber" });
    expect(statusBadge("completed")).toEqual({ label: "Completed", tone: "green" });
  });
});
