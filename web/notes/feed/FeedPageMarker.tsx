// A marker after the feed's rows, watched while further pages exist: once it
// comes into view the next page is asked for.
import { Loader2 } from "lucide-react";
import { useEffect, useRef } from "react";
import { useLatest } from "../../common/ui/useLatest";

export interface FeedPageMarkerProps {
  /** Whether reaching the marker asks for a further page. */
  paging: boolean;
  /** How many notes are loaded: the marker is watched afresh after each page. */
  loadedCount: number;
  loadingMore: boolean;
  onReached: () => void;
}

export function FeedPageMarker({ paging, loadedCount, loadingMore, onReached }: FeedPageMarkerProps) {
  const marker = useRef<HTMLDivElement>(null);
  const reached = useLatest(onReached);
  useEffect(() => {
    const target = marker.current;
    if (!paging || !target) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) reached.current();
      },
      { threshold: 0.1 },
    );
    observer.observe(target);
    return () => observer.disconnect();
  }, [paging, loadedCount, reached]);
  return (
    <>
      <div ref={marker} className="feed-marker" aria-hidden />
      {loadingMore && <Loader2 className="spin feed-loading" size={18} aria-label="Loading more notes" />}
    </>
  );
}
