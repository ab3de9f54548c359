// The feed's filter rows: search, the date chips, the archive switch, the
// label filter and the chips of the chosen labels.
import { Archive, Calendar, Tags, X } from "lucide-react";
import type { DateFilter } from "../../common/text/dateWindows";
import { formatShortDate } from "../../common/text/formats";
import { IconButton } from "../../common/ui/IconButton";
import { SearchField } from "../../common/ui/SearchField";
import { LabelChip } from "../labels/LabelChip";
import type { Label } from "../labels/labelsApi";
import { type FeedFilters, filtersActive } from "./feedFilters";
import type { ViewMode } from "./types";

const DATE_CHIPS: ReadonlyArray<{ key: Exclude<DateFilter, "custom">; label: string }> = [
  { key: "all", label: "All" },
  { key: "today", label: "Today" },
  { key: "week", label: "Past 7 days" },
];

export interface FeedFilterBarProps {
  filters: FeedFilters;
  onSearch: (text: string) => void;
  onDate: (filter: Exclude<DateFilter, "custom">) => void;
  onOpenRange: () => void;
  onClear: () => void;
  view: ViewMode;
  onToggleArchived: () => void;
  labels: readonly Label[];
  onOpenLabelFilter: () => void;
  onRemoveLabel: (id: string) => void;
  /** Shown while filters are active. */
  found: number;
}

export function FeedFilterBar({ filters, labels, view, found, ...on }: FeedFilterBarProps) {
  const active = filtersActive(filters);
  const byId = new Map(labels.map((label) => [label.id, label]));
  const { start, end } = filters.custom;
  return (
    <div className="feed-filters">
      <div className="feed-filter-row">
        <SearchField
          className="feed-search"
          label="Search notes"
          placeholder="Search notes..."
          value={filters.search}
          onChange={on.onSearch}
        />
        <div className="feed-chips" role="group" aria-label="Date">
          {DATE_CHIPS.map(({ key, label }) => (
            <button
              key={key}
              type="button"
              className="feed-chip"
              aria-pressed={filters.date === key}
              onClick={() => on.onDate(key)}
            >
              {label}
            </button>
          ))}
          <button type="button" className="feed-chip" aria-pressed={filters.date === "custom"} onClick={on.onOpenRange}>
            <Calendar size={13} aria-hidden />
            {start && end ? `${formatShortDate(start)} – ${formatShortDate(end)}` : "Custom"}
          </button>
        </div>
        {active && (
          <button type="button" className="link-button" onClick={on.onClear}>
            Clear
          </button>
        )}
      </div>
      <div className="feed-filter-row">
        <button type="button" className="feed-chip" aria-pressed={view === "archived"} onClick={on.onToggleArchived}>
          <Archive size={13} aria-hidden /> Archived
        </button>
        <span className="feed-divider" aria-hidden />
        <button
          type="button"
          className="feed-chip"
          aria-pressed={filters.labels.size > 0}
          onClick={on.onOpenLabelFilter}
        >
          <Tags size={13} aria-hidden />
          {filters.labels.size > 0 ? `Labels · ${filters.labels.size}` : "Labels"}
          {filters.labels.size > 0 && <span className="feed-badge">{filters.labelMode === "and" ? "ALL" : "ANY"}</span>}
        </button>
        {[...filters.labels].map((id) => {
          const label = byId.get(id);
          return (
            <span key={id} className="feed-label-filter">
              <LabelChip name={label?.name ?? "Label"} color={label?.color ?? null} />
              <IconButton
                className="feed-label-remove"
                label={`Remove ${label?.name ?? "Label"} from the filter`}
                onClick={() => on.onRemoveLabel(id)}
              >
                <X size={12} />
              </IconButton>
            </span>
          );
        })}
      </div>
      {active && (
        <p className="feed-found" role="status">
          {found} {found === 1 ? "note" : "notes"} found
        </p>
      )}
    </div>
  );
}
