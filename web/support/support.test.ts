import { describe, expect, test } from "vitest";
import { screenshotPath, screenshotsToAdd } from "./screenshots";
import { categoryOf, statusOf, ticketAge } from "./tickets";

const file = (name: string, type: string) => ({ name, type });
const png = (n: number) => file(`shot-${n}.png`, "image/png");

describe("screenshotsToAdd", () => {
  test.each([
    [
      "five images with none chosen take the first three",
      0,
      [png(1), png(2), png(3), png(4), png(5)],
      ["shot-1.png", "shot-2.png", "shot-3.png"],
    ],
    ["five images with two chosen take one", 2, [png(1), png(2), png(3), png(4), png(5)], ["shot-1.png"]],
    [
      "a PDF and two images keep the images",
      0,
      [file("doc.pdf", "application/pdf"), png(1), png(2)],
      ["shot-1.png", "shot-2.png"],
    ],
    [
      "the limit counts files before they are sorted out",
      1,
      [png(1), file("doc.pdf", "application/pdf"), png(2)],
      ["shot-1.png"],
    ],
    [
      "an SVG or a PDF named as a picture is no screenshot",
      0,
      [file("a.svg", "image/svg+xml"), file("b.png", "application/pdf")],
      [],
    ],
    ["nothing more once three are chosen", 3, [png(1)], []],
  ])("%s", (_what, chosen, files, kept) => {
    expect(screenshotsToAdd(chosen, files).map((f) => f.name)).toEqual(kept);
  });
});

test("a screenshot's stored name takes its extension from its type", () => {
  expect(screenshotPath("u1", 1700000000000, 0, "image/jpeg")).toBe("u1/1700000000000_0.jpg");
  expect(screenshotPath("u1", 1700000000000, 2, "image/webp")).toBe("u1/1700000000000_2.webp");
});

describe("ticketAge", () => {
  const now = new Date("2026-06-15T12:00:00Z");
  const ago = (ms: number) => new Date(now.getTime() - ms).toISOString();
  test.each([
    [ago(30_000), "just now"],
    [ago(5 * 60_000), "5m ago"],
    [ago(90 * 60_000), "1h ago"],
    [ago(3 * 86_400_000), "3d ago"],
  ])("%s → %s", (created, shown) => {
    expect(ticketAge(created, now, "en-US")).toBe(shown);
  });
  test("older tickets show the date, with the year only from another year", () => {
    expect(ticketAge("2026-03-02T12:00:00Z", now, "en-US")).toBe("Mar 2");
    expect(ticketAge("2025-03-02T12:00:00Z", now, "en-US")).toBe("Mar 2, 2025");
  });
});

test("an unknown status shows as open and an unknown category as feedback", () => {
  expect(statusOf("escalated").label).toBe("Open");
  expect(statusOf("in_progress").label).toBe("In Progress");
  expect(categoryOf("praise").ticketLabel).toBe("Feedback");
  expect(categoryOf("bug").ticketLabel).toBe("Bug");
});
