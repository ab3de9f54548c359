// The feed's filters as the user set them, and those in force: a status
// filter whose count fell to nothing is dropped (it shows nothing already)
// and cleared once the render that found it so has been committed.
import { useCallback, useEffect, useMemo, useState } from "react";
import { type FeedFilters, NO_FILTERS } from "./feedFilters";
import type { StatusFilter } from "./types";

export interface FeedFilterState {
  /** The filters as set. */
  chosen: FeedFilters;
  set: (change: Partial<FeedFilters>) => void;
  toggleStatus: (status: StatusFilter) => void;
  removeLabel: (id: string) => void;
  clear: () => void;
}

export function useFeedFilters(): FeedFilterState {
  const [chosen, setChosen] = useState<FeedFilters>(NO_FILTERS);
  const set = useCallback((change: Partial<FeedFilters>) => setChosen((f) => ({ ...f, ...change })), []);
  const toggleStatus = useCallback(
    (status: StatusFilter) => setChosen((f) => ({ ...f, status: f.status === status ? null : status })),
    [],
  );
  const removeLabel = useCallback(
    (id: string) => setChosen((f) => ({ ...f, labels: new Set([...f.labels].filter((l) => l !== id)) })),
    [],
  );
  const clear = useCallback(() => setChosen(NO_FILTERS), []);
  return { chosen, set, toggleStatus, removeLabel, clear };
}

/** The filters in force, given how many notes and recordings each status has. */
export function useFiltersInForce(state: FeedFilterState, counts: Record<StatusFilter, number>): FeedFilters {
  const { chosen, set } = state;
  const stale = chosen.status !== null && counts[chosen.status] === 0;
  useEffect(() => {
    if (stale) set({ status: null });
  }, [stale, set]);
  return useMemo(() => (stale ? { ...chosen, status: null } : chosen), [chosen, stale]);
}
