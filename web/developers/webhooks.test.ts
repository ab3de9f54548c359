import { describe, expect, it } from "vitest";
import { keyNameProblem } from "./apiKeys";
import { endpointAddressProblem, endpointSummary, eventsInOrder } from "./webhooks";

const NOT_HTTPS = "URL must start with https://";
const NO_HOST = "Enter a valid https:// address with a host name.";

describe("an endpoint address", () => {
  it.each<[string, string | null]>([
    ["https://hooks.example.com/webhooks/nemba", null],
    ["HTTPS://hooks.example.com", null],
    ["https://hooks.example.com:8443?x=1", null],
    ["https://192.0.2.7/in", null],
    ["http://hooks.example.com/webhooks", NOT_HTTPS],
    ["hooks.example.com", NOT_HTTPS],
    ["ftp://hooks.example.com", NOT_HTTPS],
    [" https://hooks.example.com", NOT_HTTPS],
    ["https://", NO_HOST],
    ["https:///path", NO_HOST],
    ["https://user:pw@hooks.example.com/", NO_HOST],
    ["https://hooks.example.com:port/", NO_HOST],
    ["https://exa mple.com/", NO_HOST],
  ])("%s", (url, problem) => expect(endpointAddressProblem(url)).toBe(problem));
});

describe("an endpoint's events and summary", () => {
  it("stores the chosen events in their fixed order", () => {
    expect(eventsInOrder(["note.failed", "note.created"])).toEqual(["note.created", "note.failed"]);
    expect(eventsInOrder(["note.ready", "other"])).toEqual(["note.ready"]);
    expect(eventsInOrder([])).toEqual([]);
  });

  it.each([
    [{ events: ["note.created"], has_secret: false, enabled: true }, "1 event"],
    [{ events: ["note.created", "note.ready", "note.failed"], has_secret: true, enabled: true }, "3 events · signed"],
    [{ events: ["note.created", "note.ready"], has_secret: false, enabled: false }, "2 events · paused"],
    [{ events: ["note.ready"], has_secret: true, enabled: false }, "1 event · signed · paused"],
  ])("%o reads %s", (endpoint, summary) => expect(endpointSummary(endpoint)).toBe(summary));
});

describe("a key name (trimmed)", () => {
  it.each<[string, string | null]>([
    ["", "Name is required"],
    ["CLI", null],
    ["x".repeat(80), null],
    ["x".repeat(81), "Name must be 80 characters or less"],
  ])("%s", (name, problem) => expect(keyNameProblem(name)).toBe(problem));
});
