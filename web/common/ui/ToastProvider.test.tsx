import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import { type ToastApi, ToastProvider, useToast } from "./ToastProvider";

let api: ToastApi;
const keep = (value: ToastApi) => {
  api = value;
};
function Grab() {
  keep(useToast());
  return null;
}

const toastText = () => document.querySelector('[role="status"]')?.textContent ?? null;
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe("ToastProvider", () => {
  let view: ReturnType<typeof render>;
  beforeEach(() => {
    vi.useFakeTimers();
    view = render(
      <ToastProvider>
        <Grab />
      </ToastProvider>,
    );
  });
  afterEach(() => {
    view.unmount();
    vi.useRealTimers();
  });

  it("a second error replaces the first at once and stays 3200 ms from its own start", () => {
    act(() => api.error("first"));
    advance(1000);
    act(() => api.error("second"));
    expect(toastText()).toBe("second");
    advance(3199);
    expect(toastText()).toBe("second");
    advance(1 + 250);
    expect(toastText()).toBeNull();
  });

  it("a toast shown while another leaves is not removed by the old removal", () => {
    act(() => api.success("old"));
    advance(2400); // starts leaving
    advance(100);
    act(() => api.success("new"));
    advance(200);
    expect(toastText()).toBe("new");
    advance(2200 + 250);
    expect(toastText()).toBeNull();
  });

  it("uses the caller's duration and hides on click", () => {
    act(() => api.show("custom", "info", 500));
    advance(499);
    expect(toastText()).toBe("custom");
    act(() => (document.querySelector('[role="status"]') as HTMLElement).click());
    advance(250);
    expect(toastText()).toBeNull();
  });
});

it("outside the provider the toast functions do nothing", () => {
  const view = render(<Grab />);
  expect(() => api.error("nobody listens")).not.toThrow();
  view.unmount();
});
