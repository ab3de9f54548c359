// A ref that always holds the newest value of a prop or state, for handlers
// and timers that live longer than one render. It is brought up to date once
// the render is committed, before any effect of that render runs.
import { useLayoutEffect, useRef } from "react";

export function useLatest<T>(value: T): { readonly current: T } {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}
