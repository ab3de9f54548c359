// The "Shared with me" list's search, date filter and grouping by day.
import { type CustomDays, type DateFilter, dateWindow, groupByLocalDay, inWindow } from "../common/text/dateWindows";
import type { SharedWithMe } from "./sharingApi";

export interface SharedFilters {
  search: string;
  date: DateFilter;
  custom: CustomDays;
}

export const NO_SHARED_FILTERS: SharedFilters = { search: "", date: "all", custom: { start: null, end: null } };

export const sharedFiltersActive = (filters: SharedFilters) => filters.search.trim() !== "" || filters.date !== "all";

/** This list's range rule: any day; a day before the start begins a new range. */
export function pickSharedDay(range: CustomDays, day: Date): CustomDays {
  const { start, end } = range;
  if (!start || end || day < start) return { start: day, end: null };
  return { start, end: day };
}

const momentOf = (share: SharedWithMe) => {
  if (!share.created_at) return null;
  const moment = new Date(share.created_at);
  return Number.isNaN(moment.getTime()) ? null : moment;
};

export function filterShared(
  shares: readonly SharedWithMe[],
  filters: SharedFilters,
  now = new Date(),
): SharedWithMe[] {
  const needle = filters.search.trim().toLowerCase();
  const window = dateWindow(filters.date, filters.custom, now);
  return shares.filter((share) => {
    if (needle && !(share.title ?? "").toLowerCase().includes(needle)) return false;
    if (!window) return true;
    const moment = momentOf(share);
    return moment !== null && inWindow(moment, window);
  });
}

/** Shares by local day of their creation, newest day first. */
export const groupSharedByDay = (shares: readonly SharedWithMe[], now = new Date(), locale?: string) =>
  groupByLocalDay(shares, momentOf, now, locale);
