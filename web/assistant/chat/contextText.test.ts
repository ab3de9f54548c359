import { describe, expect, it } from "vitest";
import { recentNoteLabels } from "./contextText";

const now = new Date(2026, 11, 17, 18, 0);
const at = (hour: number, minute = 0) => new Date(2026, 11, 17, hour, minute).toISOString();

describe("recentNoteLabels", () => {
  it("tells equal titles apart by their time, and by a number when that repeats too", () => {
    const labels = recentNoteLabels(
      [
        { id: "a", title: null, created_at: at(14, 5) },
        { id: "b", title: "", created_at: at(9, 30) },
        { id: "c", title: "Standup", created_at: at(9) },
        { id: "d", title: null, created_at: at(9, 30) },
      ],
      now,
    );
    expect(new Set(labels).size).toBe(4);
    expect(labels[2]).toBe("Standup");
    expect(labels.every((label, i) => i === 2 || label.startsWith("Untitled · "))).toBe(true);
    expect(labels[3]).toBe(`${labels[1]} (2)`);
  });
});
