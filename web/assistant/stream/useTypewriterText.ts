// Reveals streamed text smoothly: the reveal speeds up with the backlog, so a
// fast stream is caught up quickly and a slow one still moves every frame.
import { useEffect, useState } from "react";
import { useLatest } from "../../common/ui/useLatest";

/**
 * Characters to add for one frame, given the waiting characters and the frame's length.
 * @internal
 */
export function typewriterStep(backlog: number, elapsedMs: number): number {
  const perSecond = Math.min(600, 80 + 6 * backlog);
  return Math.max(1, Math.round((perSecond * elapsedMs) / 1000));
}

export function useTypewriterText(fullText: string, isStreaming: boolean): string {
  const [shown, setShown] = useState(() => (isStreaming ? 0 : fullText.length));
  const [wasStreaming, setWasStreaming] = useState(isStreaming);
  const target = useLatest(fullText);

  // Out of streaming everything is shown; a stream that starts over a longer
  // text than it carries (the text was replaced) starts again from nothing.
  if (!isStreaming && shown !== fullText.length) setShown(fullText.length);
  if (isStreaming !== wasStreaming) {
    setWasStreaming(isStreaming);
    if (isStreaming && shown > fullText.length) setShown(0);
  }

  useEffect(() => {
    if (!isStreaming) return;
    let frame = 0;
    let last = performance.now();
    const tick = (now: number) => {
      const elapsed = now - last;
      last = now;
      setShown((current) => {
        const backlog = target.current.length - current;
        if (backlog <= 0) return current;
        return Math.min(target.current.length, current + typewriterStep(backlog, elapsed));
      });
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [isStreaming, target]);

  return isStreaming ? fullText.slice(0, shown) : fullText;
}
