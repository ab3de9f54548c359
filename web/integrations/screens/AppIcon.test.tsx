import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import { AppIcon } from "./AppIcon";

vi.mock("../../shell/config", () => ({ backendUrl: "https://backend.test" }));

const image = (container: HTMLElement) => container.querySelector("img");

describe("AppIcon", () => {
  it("shows the bucket's image, the name's initial once it fails to load, and tries a new address again", () => {
    const view = render(<AppIcon file="todoist-icon.jpg" name="Todoist" />);
    expect(image(view.container)?.getAttribute("src")).toBe(
      "https://backend.test/storage/v1/object/public/icons/todoist-icon.jpg",
    );
    act(() => void image(view.container)!.dispatchEvent(new Event("error")));
    expect(image(view.container)).toBeNull();
    expect(view.container.textContent).toBe("T");
    view.rerender(<AppIcon file="linear-icon.png" name="Linear" />);
    expect(image(view.container)?.getAttribute("src")).toBe(
      "https://backend.test/storage/v1/object/public/icons/linear-icon.png",
    );
    view.unmount();
  });

  it("shows the initial when there is no address", () => {
    const view = render(<AppIcon name="notion" />);
    expect(image(view.container)).toBeNull();
    expect(view.container.textContent).toBe("N");
    view.unmount();
  });
});
