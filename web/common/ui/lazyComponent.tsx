// A component whose code is fetched the first time it is drawn; until then it
// draws nothing in its place (the rest of the page stays as it is).
import { type ComponentType, lazy, Suspense } from "react";

export function lazyComponent<P extends object>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const Lazy = lazy(() => load().then((component) => ({ default: component })));
  return function LazyComponent(props: P) {
    return (
      <Suspense fallback={null}>
        <Lazy {...props} />
      </Suspense>
    );
  };
}
