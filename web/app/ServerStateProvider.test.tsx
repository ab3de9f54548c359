import { useQuery } from "@tanstack/react-query";
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { render } from "../testing/render";

const auth = vi.hoisted(() => ({ userId: "u1" as string | null }));
vi.mock("../common/session/AuthProvider", () => ({
  useAuth: () => ({ user: auth.userId ? { id: auth.userId } : null }),
}));

import { ServerStateProvider } from "./ServerStateProvider";

// The first user's read answers at once; anyone else's stays unanswered, so what is shown meanwhile can be seen.
function Rows() {
  const { data } = useQuery({
    queryKey: ["rows"],
    queryFn: () => (auth.userId === "u1" ? Promise.resolve("rows of u1") : new Promise<string>(() => undefined)),
  });
  return <p>{data ?? "loading"}</p>;
}

const tasksRun = () => act(() => new Promise((resolve) => setTimeout(resolve, 10)));

describe("ServerStateProvider", () => {
  it.each([
    ["another user signs in", "u2"],
    ["the user signs out", null],
  ])("forgets the first user's rows when %s", async (_case, next) => {
    auth.userId = "u1";
    const tree = () => (
      <ServerStateProvider>
        <Rows />
      </ServerStateProvider>
    );
    const view = render(tree());
    await tasksRun();
    expect(view.container.textContent).toBe("rows of u1");

    auth.userId = next;
    view.rerender(tree());
    await tasksRun();
    expect(view.container.textContent).toBe("loading");
    view.unmount();
  });
});
