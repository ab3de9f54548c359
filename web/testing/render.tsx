// Renders a component into jsdom for unit tests (React's act environment),
// inside a server-state cache of its own with the program's defaults.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { newQueryClient } from "../common/server/serverState";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const nextTask = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));

export function render(node: ReactNode) {
  const container = document.createElement("div");
  document.body.appendChild(container);
  const root = createRoot(container);
  const client = newQueryClient();
  const inCache = (inner: ReactNode) => <QueryClientProvider client={client}>{inner}</QueryClientProvider>;
  act(() => root.render(inCache(node)));
  return {
    container,
    client,
    rerender: (next: ReactNode) => act(() => root.render(inCache(next))),
    /** Waits until the cache has no read or write on its way and the screen has shown what they brought. */
    settle: async () => {
      for (let turn = 0; turn < 100 && (turn === 0 || client.isFetching() > 0 || client.isMutating() > 0); turn++)
        await nextTask();
      await nextTask();
    },
    unmount: () => {
      act(() => root.unmount());
      client.clear();
      container.remove();
    },
  };
}
