import { describe, expect, it } from "vitest";
import { PAGE_SIZE } from "./feedApi";
import { editPages, type FeedPage, listed, readPage } from "./feedPages";
import type { FeedNote } from "./types";

const note = (id: string, created = `2026-01-01T00:00:${id.padStart(2, "0")}Z`) =>
  ({ id, recorded_at: null, created_at: created }) as FeedNote;
const ids = (pages: readonly FeedPage[]) => pages.map((page) => page.notes.map((n) => n.id));

// Two pages: a full one (20 notes, "p0".."p19") and a last one of two.
const full = readPage(Array.from({ length: PAGE_SIZE }, (_, i) => note(`p${i}`)));
const last = readPage([note("q0"), note("q1")]);

describe("the feed's cached pages", () => {
  it("a full page continues after its last row and a short one ends the list", () => {
    expect(full.next?.id).toBe("p19");
    expect(last.next).toBeNull();
  });

  it.each([
    ["an insert at the top goes onto the first page", (l: FeedNote[]) => [note("new"), ...l], "new", 0],
    ["an insert after a row of the second page stays there", (l: FeedNote[]) => [...l, note("new")], "new", 1],
  ])("%s", (_, change, id, page) => {
    const edited = editPages([full, last], change);
    expect(edited[page].notes.some((n) => n.id === id)).toBe(true);
    expect(edited.map((p) => p.next)).toEqual([full.next, last.next]);
  });

  it("a row taken out of a page leaves where the next page starts", () => {
    const edited = editPages([full, last], (l) => l.filter((n) => n.id !== "p19"));
    expect(ids(edited)[0]).not.toContain("p19");
    expect(edited[0].next?.id).toBe("p19");
    expect(ids(edited)[1]).toEqual(["q0", "q1"]);
  });

  it("a note read on two pages is listed once and kept on its first page by an edit", () => {
    const twice: FeedPage[] = [full, { notes: [note("p19"), note("q0")], next: null }];
    expect(listed(twice).map((n) => n.id)).toEqual([...ids([full])[0], "q0"]);
    expect(ids(editPages(twice, (l) => l.filter((n) => n.id !== "p0")))[1]).toEqual(["q0"]);
  });
});
