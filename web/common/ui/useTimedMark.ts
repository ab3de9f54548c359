// A mark shown for a while after something happened, such as "Copied" after
// a copy: setting it again starts its time over, and it is gone when the
// time runs out, when it is cleared, or when the component goes away.
import { useCallback, useEffect, useRef, useState } from "react";

export function useTimedMark<T = true>(ms: number): [mark: T | null, show: (value: T) => void, clear: () => void] {
  const [mark, setMark] = useState<T | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const show = useCallback(
    (value: T) => {
      clearTimeout(timer.current);
      setMark(() => value);
      timer.current = setTimeout(() => setMark(null), ms);
    },
    [ms],
  );
  const clear = useCallback(() => {
    clearTimeout(timer.current);
    setMark(null);
  }, []);
  return [mark, show, clear];
}
