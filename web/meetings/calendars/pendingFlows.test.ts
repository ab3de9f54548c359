import { describe, expect, it } from "vitest";
import { PENDING_FLOW_MS } from "../../common/pendingFlow";
import { takeCallback, withFlow, type PendingFlows } from "./pendingFlows";

const T = 1_000_000;
const google = withFlow({}, "google", "abc.desktop.google", T);
const both = withFlow(google, "outlook", "xyz.desktop.outlook", T);

describe("taking a calendar callback", () => {
  it.each<[string, PendingFlows, "google" | "outlook", string | null | undefined, number, boolean, string[]]>([
    ["the waiting flow's state", google, "google", "abc.desktop.google", T + 1000, true, []],
    ["another state", google, "google", "forged.desktop.google", T + 1000, false, ["google"]],
    ["the other provider's state", both, "google", "xyz.desktop.outlook", T + 1000, false, ["google", "outlook"]],
    ["no state while the provider's flow waits", google, "google", undefined, T + 1000, true, []],
    ["an empty state while the provider's flow waits", google, "google", "", T + 1000, true, []],
    ["no state for a provider with no flow", google, "outlook", null, T + 1000, false, ["google"]],
    ["nothing started", {}, "google", "abc.desktop.google", T, false, []],
    ["just before ten minutes", google, "google", "abc.desktop.google", T + PENDING_FLOW_MS - 1, true, []],
    ["after ten minutes (the flow is dropped)", google, "google", "abc.desktop.google", T + PENDING_FLOW_MS, false, []],
    ["after ten minutes, without a state", google, "google", undefined, T + PENDING_FLOW_MS + 1, false, []],
    ["taking one leaves the other", both, "outlook", "xyz.desktop.outlook", T + 5, true, ["google"]],
  ])("%s", (_, flows, provider, state, now, accepted, left) => {
    const result = takeCallback(flows, provider, state, now);
    expect(result.accepted).toBe(accepted);
    expect(Object.keys(result.flows).sort()).toEqual(left);
  });

  it("a replayed callback finds its flow gone", () => {
    const first = takeCallback(google, "google", "abc.desktop.google", T + 1);
    expect(first.accepted).toBe(true);
    expect(takeCallback(first.flows, "google", "abc.desktop.google", T + 2).accepted).toBe(false);
    expect(takeCallback(first.flows, "google", undefined, T + 2).accepted).toBe(false);
  });

  it("a newer flow of the same provider replaces the older state", () => {
    const renewed = withFlow(google, "google", "new.desktop.google", T + 10);
    expect(takeCallback(renewed, "google", "abc.desktop.google", T + 20).accepted).toBe(false);
    expect(takeCallback(renewed, "google", "new.desktop.google", T + 20).accepted).toBe(true);
  });
});
