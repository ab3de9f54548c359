// A screen whose code (and what only it uses) is fetched the first time it
// is shown, or earlier through its `load`.
import { type ComponentType, lazy, useState } from "react";

export interface Screen {
  /** Fetches the code; repeated calls share one fetch. */
  load: () => Promise<ComponentType>;
  /** Drawn at once when the code is there, else once it has come (suspending meanwhile). */
  component: ComponentType;
}

export function lazyScreen(fetch: () => Promise<ComponentType>): Screen {
  let loaded: ComponentType | null = null;
  let loading: Promise<ComponentType> | null = null;
  const load = () => {
    loading ??= fetch().then(
      (component) => (loaded = component),
      (error: unknown) => {
        // A failed fetch (the page was being left, say) is tried again next time.
        loading = null;
        throw error;
      },
    );
    return loading;
  };
  const Lazy = lazy(() => load().then((component) => ({ default: component })));
  function Shown() {
    // Chosen once per mount, so that the screen is never drawn anew when its code arrives.
    const [Chosen] = useState<ComponentType>(() => loaded ?? Lazy);
    return <Chosen />;
  }
  return { load, component: Shown };
}
