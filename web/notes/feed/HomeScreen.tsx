// The signed-in user's landing screen: the feed of their notes by day, with
// search and filters, the archive, selection for labelling, merging,
// archiving and deleting, the recordings still waiting to be uploaded, and
// the upcoming meetings.
import "./feed.css";
import { Check, CloudOff, Loader2 } from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { SERVER_UNREACHABLE } from "../../common/server/unreachable";
import { useAuth } from "../../common/session/AuthProvider";
import { EmptyState } from "../../common/ui/EmptyState";
import { useLatest } from "../../common/ui/useLatest";
import { useTimedMark } from "../../common/ui/useTimedMark";
import { useRecording } from "../../recording";
import { opener } from "../../shell/native";
import { useShareDialog } from "../shareSlot";
import { type FeedDialog, FeedDialogs } from "./FeedDialogs";
import { FeedEmpty } from "./FeedEmpty";
import { FeedFilterBar } from "./FeedFilterBar";
import { FeedHeader } from "./FeedHeader";
import { FeedList } from "./FeedList";
import { FeedPageMarker } from "./FeedPageMarker";
import { canMerge, filterNotes, filtersActive, groupByDay, pendingShown, statusCounts } from "./feedFilters";
import { PendingUploads } from "./PendingUploads";
import { SelectionBar } from "./SelectionBar";
import type { FeedNote, ViewMode } from "./types";
import { UpcomingStrip } from "./UpcomingStrip";
import { useFeedActions } from "./useFeedActions";
import { useFeedData } from "./useFeedData";
import { useFeedFilters, useFiltersInForce } from "./useFeedFilters";
import { useFeedSelection } from "./useFeedSelection";

const LINK_NOTICE_MS = 2000;

export function HomeScreen() {
  const userId = useAuth().user?.id ?? null;
  const recording = useRecording();
  const renderShareDialog = useShareDialog();
  const navigate = useNavigate();

  const [view, setView] = useState<ViewMode>("active");
  const filterState = useFeedFilters();
  const data = useFeedData(userId, view, filterState.chosen.search, recording.overlayVisible);
  const { feed, search, context, pending } = data;
  const counts = statusCounts(feed.notes, pending.entries, pending.uploading);
  const filters = useFiltersInForce(filterState, counts);
  const selection = useFeedSelection();
  const { selecting, selected } = selection;
  const [menuNoteId, setMenuNoteId] = useState<string | null>(null);
  const [dialog, setDialog] = useState<FeedDialog>(null);
  const [linkCopied, showLinkCopied] = useTimedMark(LINK_NOTICE_MS);

  // What is shown.
  const base = search.results ?? feed.notes;
  const visible = useMemo(() => filterNotes(base, filters), [base, filters]);
  const groups = useMemo(() => groupByDay(visible), [visible]);
  const pendingRows = view === "active" ? pendingShown(pending.entries, filters.status, pending.uploading) : [];
  const labelsById = useMemo(() => new Map(context.labels.map((label) => [label.id, label])), [context.labels]);
  const loaded = useMemo(() => [...feed.notes, ...(search.results ?? [])], [feed.notes, search.results]);
  const allSelected = visible.length > 0 && visible.every((note) => selected.has(note.id));
  const actions = useFeedActions(data, selection, view, loaded);

  const start = () => {
    if (recording.phase === "recording" || recording.phase === "paused") recording.openOverlay();
    else void recording.startRecording();
  };
  const closeDialog = useCallback(() => setDialog(null), []);

  const archiveOne = useLatest((note: FeedNote) => {
    setMenuNoteId(null);
    actions.archive(new Set([note.id]));
  });
  const onMenu = useCallback((note: FeedNote | null) => setMenuNoteId(note?.id ?? null), []);
  const handlers = useMemo(
    () => ({
      onOpen: (note: FeedNote) => navigate(`/notes/${note.id}`),
      onToggleSelected: selection.toggle,
      onMenu,
      onEditLabels: (note: FeedNote) => setDialog({ kind: "note-labels", note }),
      onShare: (note: FeedNote) => setDialog({ kind: "share", note }),
      onDelete: (note: FeedNote) => setDialog({ kind: "delete", note }),
      onArchive: (note: FeedNote) => archiveOne.current(note),
    }),
    [navigate, selection.toggle, onMenu, archiveOne],
  );

  const emptyNow = groups.length === 0 && pendingRows.length === 0;
  // Nothing could be read: that is no sign of an empty feed.
  const unreadable = feed.failed && feed.notes.length === 0 && !search.results;
  return (
    <section className="feed" data-screen="home">
      <FeedHeader
        counts={counts}
        status={filters.status}
        onToggleStatus={filterState.toggleStatus}
        syncing={actions.syncing}
        onSync={() => void actions.sync()}
        canSelect={feed.notes.length > 0}
        selection={selecting ? { count: selected.size, allSelected } : null}
        onStartSelection={() => {
          selection.start();
          setMenuNoteId(null);
        }}
        onSelectAll={() => selection.choose(visible)}
        onDeselect={() => selection.choose([])}
        onCancelSelection={selection.leave}
      />
      <FeedFilterBar
        filters={filters}
        onSearch={(text) => filterState.set({ search: text })}
        onDate={(date) => filterState.set({ date })}
        onOpenRange={() => setDialog({ kind: "range" })}
        onClear={filterState.clear}
        view={view}
        onToggleArchived={() => {
          setView((v) => (v === "active" ? "archived" : "active"));
          selection.leave();
          setMenuNoteId(null);
        }}
        labels={context.labels}
        onOpenLabelFilter={() => setDialog({ kind: "label-filter" })}
        onRemoveLabel={filterState.removeLabel}
        found={visible.length}
      />

      {view === "active" && pendingRows.length > 0 && (
        <PendingUploads
          entries={pendingRows}
          busy={pending.busy}
          uploading={pending.uploading}
          onRetry={(entry) => void pending.retry(entry)}
          onReveal={(entry) => void pending.reveal(entry)}
          onDiscard={(entry) => void pending.discard(entry)}
        />
      )}
      {view === "active" && (
        <UpcomingStrip
          events={context.events}
          connected={context.connected}
          onPick={(event) => recording.openOverlayWithEvent(event)}
          onJoin={(url) => void opener.openUrl(url).catch(() => undefined)}
          onConnect={() => navigate("/calendars")}
        />
      )}

      {feed.loading && !search.results ? (
        <Loader2 className="spin feed-loading" size={20} aria-label="Loading notes" />
      ) : unreadable ? (
        <EmptyState icon={<CloudOff size={22} />} title={SERVER_UNREACHABLE}>
          <button type="button" className="button secondary" onClick={data.reloadAll}>
            Try again
          </button>
        </EmptyState>
      ) : emptyNow ? (
        <FeedEmpty
          filtered={filtersActive(filters)}
          archived={view === "archived"}
          onClear={filterState.clear}
          onStart={start}
          onBack={() => setView("active")}
        />
      ) : (
        <FeedList
          groups={groups}
          view={view}
          labelsById={labelsById}
          tasks={data.tasks}
          lengths={data.lengths}
          selecting={selecting}
          selected={selected}
          menuNoteId={menuNoteId}
          canShare={renderShareDialog !== null}
          handlers={handlers}
        />
      )}
      <FeedPageMarker
        paging={!search.results && feed.hasMore && !feed.loadingMore}
        loadedCount={feed.notes.length}
        loadingMore={feed.loadingMore}
        onReached={() => void feed.loadNextPage()}
      />

      {selecting && (
        <SelectionBar
          archivedView={view === "archived"}
          count={selected.size}
          mergeAllowed={canMerge(selected, loaded)}
          merging={actions.merging}
          onLabel={() => setDialog({ kind: "bulk-labels" })}
          onMerge={() => setDialog({ kind: "merge" })}
          onArchive={() => {
            const ids = new Set(selected);
            selection.leave();
            actions.archive(ids);
          }}
          onDelete={() => setDialog({ kind: "bulk-delete" })}
        />
      )}

      {linkCopied && (
        <p className="feed-notice" role="status">
          <Check size={14} /> Link copied to clipboard
        </p>
      )}

      <FeedDialogs
        dialog={dialog}
        onClose={closeDialog}
        data={data}
        selection={selection}
        actions={actions}
        filters={filterState}
        renderShareDialog={renderShareDialog}
        onLinkCopied={() => showLinkCopied(true)}
      />
    </section>
  );
}
