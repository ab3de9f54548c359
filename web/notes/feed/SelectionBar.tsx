// The bar of actions on the selected notes; it fades and slides in as it appears.
import { Archive, ArchiveRestore, Loader2, Merge, Tag, Trash2 } from "lucide-react";
import type { ReactNode } from "react";

function BarButton({
  caption,
  icon,
  disabled,
  danger,
  onClick,
}: {
  caption: string;
  icon: ReactNode;
  disabled: boolean;
  danger?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      className={`feed-bar-button${danger ? " danger" : ""}`}
      aria-label={`${caption} selected notes`}
      disabled={disabled}
      onClick={onClick}
    >
      {icon}
      <span>{caption}</span>
    </button>
  );
}

export interface SelectionBarProps {
  archivedView: boolean;
  count: number;
  mergeAllowed: boolean;
  merging: boolean;
  onLabel: () => void;
  onMerge: () => void;
  onArchive: () => void;
  onDelete: () => void;
}

export function SelectionBar({ archivedView, count, mergeAllowed, merging, ...on }: SelectionBarProps) {
  const none = count === 0;
  return (
    <div className="feed-selection-bar" role="toolbar" aria-label="Selected notes">
      {archivedView ? (
        <BarButton caption="Unarchive" icon={<ArchiveRestore size={18} />} disabled={none} onClick={on.onArchive} />
      ) : (
        <>
          <BarButton caption="Label" icon={<Tag size={18} />} disabled={none} onClick={on.onLabel} />
          <BarButton
            caption="Merge"
            icon={merging ? <Loader2 size={18} className="spin" /> : <Merge size={18} />}
            disabled={none || !mergeAllowed || merging}
            onClick={on.onMerge}
          />
          <BarButton caption="Archive" icon={<Archive size={18} />} disabled={none} onClick={on.onArchive} />
        </>
      )}
      <span className="feed-divider" aria-hidden />
      <BarButton caption="Delete" icon={<Trash2 size={18} />} disabled={none} danger onClick={on.onDelete} />
    </div>
  );
}
