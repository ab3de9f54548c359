// True two animation frames after mount, so CSS transitions start from the
// hidden state.
import { useEffect, useState } from "react";

export function useTwoFrames(active = true): boolean {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (!active) return;
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => setShown(true));
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
      setShown(false);
    };
  }, [active]);
  return shown;
}
