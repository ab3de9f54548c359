// "Shared with me": the notes other people shared with the user's address,
// by day, with search and date filters. Read again when the window gains
// focus (the cache's rule).
import "./sharing.css";
import { useQuery } from "@tanstack/react-query";
import { Calendar, FileText, Loader2, SearchX, Users } from "lucide-react";
import { useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "../common/session/AuthProvider";
import type { DateFilter } from "../common/text/dateWindows";
import { formatRelativeTime, formatShortDate } from "../common/text/formats";
import { DateRangePicker } from "../common/ui/DateRangePicker";
import { EmptyState } from "../common/ui/EmptyState";
import { SearchField } from "../common/ui/SearchField";
import {
  filterShared,
  groupSharedByDay,
  NO_SHARED_FILTERS,
  pickSharedDay,
  type SharedFilters,
  sharedFiltersActive,
} from "./sharedFilters";
import { type SharedWithMe, sharedWithMe, sharingKeys } from "./sharingApi";

const DATE_CHIPS: ReadonlyArray<{ key: Exclude<DateFilter, "custom">; label: string }> = [
  { key: "all", label: "All" },
  { key: "today", label: "Today" },
  { key: "week", label: "Past 7 days" },
];

const NONE: readonly SharedWithMe[] = [];

export function SharedWithMeScreen() {
  const email = useAuth().user?.email ?? null;
  const navigate = useNavigate();
  const read = useQuery({
    queryKey: sharingKeys.sharedWithMe(email ?? ""),
    queryFn: () => sharedWithMe(email ?? ""),
    enabled: !!email,
  });
  const shares = read.data ?? NONE;
  const loading = !!email && read.isPending;
  const [filters, setFilters] = useState<SharedFilters>(NO_SHARED_FILTERS);
  const [picking, setPicking] = useState(false);

  const visible = useMemo(() => filterShared(shares, filters), [shares, filters]);
  const groups = useMemo(() => groupSharedByDay(visible), [visible]);
  const active = sharedFiltersActive(filters);
  const { start, end } = filters.custom;

  return (
    <section className="shared-screen" data-screen="shared">
      <h1 className="shared-title">Shared with me</h1>
      <div className="shared-filters">
        <SearchField
          className="shared-search"
          label="Search shared notes"
          placeholder="Search shared notes..."
          value={filters.search}
          onChange={(search) => setFilters((f) => ({ ...f, search }))}
        />
        <div className="shared-chips" role="group" aria-label="Date">
          {DATE_CHIPS.map(({ key, label }) => (
            <button
              key={key}
              type="button"
              className="shared-chip"
              aria-pressed={filters.date === key}
              onClick={() => setFilters((f) => ({ ...f, date: key }))}
            >
              {label}
            </button>
          ))}
          <button
            type="button"
            className="shared-chip"
            aria-pressed={filters.date === "custom"}
            onClick={() => setPicking(true)}
          >
            <Calendar size={13} aria-hidden />
            {start && end ? `${formatShortDate(start)} – ${formatShortDate(end)}` : "Custom"}
          </button>
        </div>
        {active && (
          <button type="button" className="link-button" onClick={() => setFilters(NO_SHARED_FILTERS)}>
            Clear
          </button>
        )}
      </div>

      {loading ? (
        <Loader2 className="spin shared-loading" size={20} aria-label="Loading shared notes" />
      ) : visible.length === 0 ? (
        active ? (
          <EmptyState
            icon={<SearchX size={28} />}
            title="No matching notes"
            subtitle="Try a different search term or date range"
          >
            <button type="button" className="button secondary" onClick={() => setFilters(NO_SHARED_FILTERS)}>
              Clear filters
            </button>
          </EmptyState>
        ) : (
          <EmptyState
            icon={<Users size={28} />}
            title="No shared notes"
            subtitle="When someone shares a note with you, it will appear here"
          />
        )
      ) : (
        groups.map((group) => (
          <section key={group.key} className="shared-day" aria-label={group.title}>
            <h2 className="shared-day-title">{group.title}</h2>
            <ul className="shared-rows">
              {group.items.map((share) => {
                const when = formatRelativeTime(share.created_at);
                return (
                  <li key={share.share_token}>
                    <button
                      type="button"
                      className="shared-row"
                      onClick={() => navigate(`/shared/${encodeURIComponent(share.share_token)}`)}
                    >
                      <FileText size={16} aria-hidden />
                      <span className="shared-row-title">{share.title || "Untitled Note"}</span>
                      <span className="shared-row-meta">{[share.owner_name, when].filter(Boolean).join(" · ")}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          </section>
        ))
      )}

      {picking && (
        <DateRangePicker
          initial={filters.custom}
          pick={pickSharedDay}
          allowFuture
          onApply={(range) => setFilters((f) => ({ ...f, date: "custom", custom: range }))}
          onClose={() => setPicking(false)}
        />
      )}
    </section>
  );
}
