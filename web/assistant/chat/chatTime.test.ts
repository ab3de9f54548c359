import { expect, test } from "vitest";
import { chatTime } from "./chatTime";

const now = new Date(2026, 2, 20, 15, 30);
const daysAgo = (days: number, hours = 0) =>
  new Date(now.getTime() - days * 86_400_000 - hours * 3_600_000).toISOString();

test.each([
  [
    "earlier today",
    daysAgo(0, 2),
    new Date(daysAgo(0, 2)).toLocaleTimeString("en-US", { hour: "2-digit", minute: "2-digit" }),
  ],
  ["one whole day", daysAgo(1, 3), "Yesterday"],
  ["two days", daysAgo(2), new Date(daysAgo(2)).toLocaleDateString("en-US", { weekday: "short" })],
  ["six days", daysAgo(6, 23), new Date(daysAgo(6, 23)).toLocaleDateString("en-US", { weekday: "short" })],
  ["a week", daysAgo(7), "Mar 13"],
])("%s", (_, updatedAt, expected) => {
  expect(chatTime(updatedAt, now, "en-US")).toBe(expected);
});
