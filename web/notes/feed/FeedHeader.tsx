// The feed's header: the title, the status chips, and the sync and
// selection controls.
import { CircleAlert, CloudUpload, Loader2, RefreshCw, SquareCheck, TriangleAlert } from "lucide-react";
import type { ReactNode } from "react";
import { IconButton } from "../../common/ui/IconButton";
import { STATUS_CHIPS } from "./feedFilters";
import type { StatusFilter } from "./types";

const CHIP_ICONS: Record<StatusFilter, ReactNode> = {
  uploading: <CloudUpload size={13} />,
  processing: <Loader2 size={13} className="spin" />,
  uploadFailed: <CircleAlert size={13} />,
  serverFailed: <TriangleAlert size={13} />,
};

export interface FeedHeaderProps {
  counts: Record<StatusFilter, number>;
  status: StatusFilter | null;
  onToggleStatus: (status: StatusFilter) => void;
  syncing: boolean;
  onSync: () => void;
  canSelect: boolean;
  selection: { count: number; allSelected: boolean } | null;
  onStartSelection: () => void;
  onSelectAll: () => void;
  onDeselect: () => void;
  onCancelSelection: () => void;
}

export function FeedHeader(props: FeedHeaderProps) {
  const { counts, status, selection } = props;
  return (
    <header className="feed-header">
      <h1>Notes</h1>
      <div className="feed-status-chips">
        {STATUS_CHIPS.filter(({ key }) => counts[key] > 0).map(({ key, label, color }) => (
          <button
            key={key}
            type="button"
            className="feed-status-chip"
            style={{ color, borderColor: color }}
            title={`${label} · ${counts[key]}`}
            aria-label={`${label} · ${counts[key]}`}
            aria-pressed={status === key}
            onClick={() => props.onToggleStatus(key)}
          >
            {CHIP_ICONS[key]}
            {counts[key] > 99 ? "99+" : counts[key]}
          </button>
        ))}
      </div>
      <div className="feed-header-actions">
        {selection ? (
          <>
            <span className="feed-selected-count">{selection.count} selected</span>
            {selection.allSelected ? (
              <button type="button" className="button secondary" onClick={props.onDeselect}>
                Deselect
              </button>
            ) : (
              <button type="button" className="button secondary" onClick={props.onSelectAll}>
                All
              </button>
            )}
            <button type="button" className="button secondary" onClick={props.onCancelSelection}>
              Cancel
            </button>
          </>
        ) : (
          <>
            <IconButton
              className="icon-button"
              label="Sync calendars & refresh"
              disabled={props.syncing}
              onClick={props.onSync}
            >
              <RefreshCw size={16} className={props.syncing ? "spin" : undefined} />
            </IconButton>
            {props.canSelect && (
              <IconButton className="icon-button" label="Select notes" onClick={props.onStartSelection}>
                <SquareCheck size={16} />
              </IconButton>
            )}
          </>
        )}
      </div>
    </header>
  );
}
