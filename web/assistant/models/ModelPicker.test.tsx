import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";

const catalogue = vi.hoisted(() => ({
  models: [
    { id: "a", label: "Model A", provider: "acme", use_cases: ["chat"], description: "quick" },
    { id: "b", label: "Model B", provider: "beta", use_cases: ["summary"], description: "" },
  ],
}));
vi.mock("./modelsApi", async (original) => ({
  ...(await original<typeof import("./modelsApi")>()),
  catalogueQuery: () => ({ queryKey: ["models", "catalogue"], queryFn: async () => catalogue.models }),
}));

import { ModelPicker } from "./ModelPicker";

const button = (root: ParentNode, name: RegExp) =>
  [...root.querySelectorAll("button")].find(
    (b) => name.test(b.textContent ?? "") || name.test(b.getAttribute("aria-label") ?? ""),
  ) as HTMLButtonElement;

describe("ModelPicker", () => {
  beforeEach(() => {
    document.body.style.overflow = "scroll";
  });

  it("offers Auto and the use case's models, calls onChange and closes", async () => {
    const onChange = vi.fn();
    const view = render(<ModelPicker value="a" onChange={onChange} useCase="chat" />);
    await view.settle();
    expect(view.container.textContent).toContain("Model A");
    act(() => button(view.container, /Model A/).click());
    const dialog = document.querySelector('[role="dialog"]') as HTMLElement;
    expect(dialog.getAttribute("aria-label")).toBe("Choose model");
    expect(dialog.textContent).toContain("Choose Model");
    expect([...dialog.querySelectorAll(".model-option-label")].map((e) => e.textContent)).toEqual([
      "Auto",
      "Model Aacme",
    ]);
    expect(dialog.textContent).toContain("We choose the best model for the task.");
    expect(document.body.style.overflow).toBe("hidden");
    act(() => button(dialog, /^Auto/).click());
    expect(onChange).toHaveBeenCalledWith("auto");
    expect(document.querySelector('[role="dialog"]')).toBeNull();
    expect(document.body.style.overflow).toBe("scroll");
    view.unmount();
  });

  it("shows a choice that left the catalogue as Auto without rewriting it, and closes on Escape", async () => {
    const onChange = vi.fn();
    const view = render(<ModelPicker value="gone" onChange={onChange} useCase="summary" />);
    await view.settle();
    expect(view.container.textContent).toBe("Auto");
    act(() => button(view.container, /Auto/).click());
    act(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(document.querySelector('[role="dialog"]')).toBeNull();
    expect(onChange).not.toHaveBeenCalled();
    view.unmount();
  });

  it("is inert while disabled", async () => {
    const view = render(<ModelPicker value="auto" onChange={() => {}} disabled />);
    await view.settle();
    expect(button(view.container, /Auto/).disabled).toBe(true);
    view.unmount();
  });
});
