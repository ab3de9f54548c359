// The signed-in user's landing screen: the feed of their notes by day, with
// search and filters, the archive, selection for labelling, merging,
// archiving and deleting, the recordings still waiting to be uploaded, and
// the upcoming meetings.
import "./feed.css";
import { Archive, Check, CloudOff, FileText, Loader2, SearchX } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { useAlert } from "../../common/AlertProvider";
import { useAuth } from "../../common/AuthProvider";
import { ConfirmDialog } from "../../common/ConfirmDialog";
import { DateRangePicker } from "../../common/DateRangePicker";
import { EmptyState } from "../../common/EmptyState";
import { subscribeToTables } from "../../common/realtimeChannel";
import { DONE, failureText } from "../../common/result";
import { SERVER_UNREACHABLE } from "../../common/unreachable";
import { useLatest } from "../../common/useLatest";
import { useRecording } from "../../recording";
import { opener } from "../../shell/native";
import { deleteNote } from "../deleteNote";
import { LabelFilter } from "../labels/LabelFilter";
import { LabelPicker } from "../labels/LabelPicker";
import { LabelsManager } from "../labels/LabelsManager";
import { labelsService } from "../labels/labelsService";
import { useShareDialog } from "../shareSlot";
import { FeedFilterBar } from "./FeedFilterBar";
import { FeedHeader } from "./FeedHeader";
import {
  canMerge,
  type FeedFilters,
  filterNotes,
  filtersActive,
  groupByDay,
  mergeOrder,
  NO_FILTERS,
  pendingShown,
  statusCounts,
} from "./feedFilters";
import { mergeNotes, setArchived } from "./feedQueries";
import { MergeDialog } from "./MergeDialog";
import { NoteRow } from "./NoteRow";
import { applyNoteChange, type NoteChange } from "./noteChanges";
import { PendingUploads } from "./PendingUploads";
import { SelectionBar } from "./SelectionBar";
import type { FeedNote, StatusFilter, ViewMode } from "./types";
import { UpcomingStrip } from "./UpcomingStrip";
import { useFeedContext } from "./useFeedContext";
import { useFeedNotes } from "./useFeedNotes";
import { useFeedSearch } from "./useFeedSearch";
import { usePendingUploads } from "./usePendingUploads";

const LINK_NOTICE_MS = 2000;

type Dialog =
  | { kind: "delete"; note: FeedNote }
  | { kind: "bulk-delete" }
  | { kind: "note-labels"; note: FeedNote }
  | { kind: "bulk-labels" }
  | { kind: "merge" }
  | { kind: "range" }
  | { kind: "share"; note: FeedNote }
  | null;

const without = (ids: ReadonlySet<string>) => (list: FeedNote[]) =>
  list.some((note) => ids.has(note.id)) ? list.filter((note) => !ids.has(note.id)) : list;

export function HomeScreen() {
  const auth = useAuth();
  const userId = auth.user?.id ?? null;
  const recording = useRecording();
  const renderShareDialog = useShareDialog();
  const navigate = useNavigate();

  const [view, setView] = useState<ViewMode>("active");
  const [filters, setFilters] = useState<FeedFilters>(NO_FILTERS);
  const feed = useFeedNotes(userId, view);
  const search = useFeedSearch(userId, view, filters.search);
  const context = useFeedContext(userId);
  const pending = usePendingUploads();
  const refreshPending = pending.refresh;

  const [menuNoteId, setMenuNoteId] = useState<string | null>(null);
  const [selecting, setSelecting] = useState(false);
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [dialog, setDialog] = useState<Dialog>(null);
  const [labelFilterOpen, setLabelFilterOpen] = useState(false);
  const [managing, setManaging] = useState(false);
  const [labelsVersion, setLabelsVersion] = useState(0);
  const [merging, setMerging] = useState(false);
  const showAlert = useAlert();
  const [syncing, setSyncing] = useState(false);
  const [linkCopied, setLinkCopied] = useState(false);

  const { edit: editFeed } = feed;
  const { edit: editSearch } = search;
  const editLists = useCallback(
    (change: (list: FeedNote[]) => FeedNote[]) => {
      editFeed(change);
      editSearch(change);
    },
    [editFeed, editSearch],
  );

  // Realtime: the notes themselves change in place; label links, labels and
  // tasks reload. Joined again after the connection was lost, the channel
  // missed what changed meanwhile, and those three are read again (on the
  // first join only when the first page could not be read).
  const live = useLatest({ feed, search, context, userId, view });
  useEffect(() => {
    if (!userId) return;
    const onNote = (change: NoteChange) => {
      const { feed: f, search: s, userId: me, view: v } = live.current;
      f.edit((list) => applyNoteChange(list, change, v, me!, true));
      s.edit((list) => applyNoteChange(list, change, v, me!, false));
    };
    let joined = false;
    const onJoined = () => {
      const { feed: f, context: c } = live.current;
      if (joined || f.failed) {
        void f.reloadFirstPage();
        void c.reloadLabels();
        void c.reloadTasks();
      }
      joined = true;
    };
    return subscribeToTables(
      "notes-updates",
      [
        { table: "notes", onChange: (change) => onNote(change as unknown as NoteChange) },
        { table: "note_labels", onChange: () => void live.current.feed.reloadFirstPage() },
        { table: "labels", onChange: () => void live.current.context.reloadLabels() },
        { table: "tasks", onChange: () => void live.current.context.reloadTasks() },
      ],
      onJoined,
    );
  }, [userId, view, live]);

  // The recording overlay closing and the window regaining focus bring the feed up to date.
  const overlayWasVisible = useRef(recording.overlayVisible);
  useEffect(() => {
    const closed = overlayWasVisible.current && !recording.overlayVisible;
    overlayWasVisible.current = recording.overlayVisible;
    if (!closed) return;
    const { feed: f, context: c } = live.current;
    void f.reloadFirstPage();
    void c.reloadUpcoming();
    refreshPending();
  }, [recording.overlayVisible, live, refreshPending]);
  // So does the connection coming back, and the retry of a feed that could not be read.
  const reloadAll = useLatest(() => {
    void context.reloadUpcoming();
    void feed.reloadFirstPage();
    refreshPending();
    void context.reloadLabels();
    void context.reloadTasks();
  });
  useEffect(() => {
    const reload = () => reloadAll.current();
    window.addEventListener("focus", reload);
    window.addEventListener("online", reload);
    return () => {
      window.removeEventListener("focus", reload);
      window.removeEventListener("online", reload);
    };
  }, [reloadAll]);
  // A kept session refreshed only once the backend answers again: what it could not read is read now.
  const accessToken = auth.session?.access_token;
  useEffect(() => {
    if (live.current.feed.failed) reloadAll.current();
  }, [accessToken, live, reloadAll]);

  // What is shown.
  const base = search.results ?? feed.notes;
  const visible = useMemo(() => filterNotes(base, filters), [base, filters]);
  const groups = useMemo(() => groupByDay(visible), [visible]);
  const counts = statusCounts(feed.notes, pending.entries, pending.uploading);
  if (filters.status && counts[filters.status] === 0) setFilters((f) => ({ ...f, status: null }));
  const pendingRows = view === "active" ? pendingShown(pending.entries, filters.status, pending.uploading) : [];
  const active = filtersActive(filters);
  const labelsById = useMemo(() => new Map(context.labels.map((label) => [label.id, label])), [context.labels]);
  const loaded = useMemo(() => [...feed.notes, ...(search.results ?? [])], [feed.notes, search.results]);
  const mergeAllowed = canMerge(selected, loaded);
  const allSelected = visible.length > 0 && visible.every((note) => selected.has(note.id));

  // Further pages: a marker after the last group, watched while more exist.
  const marker = useRef<HTMLDivElement>(null);
  const paging = !search.results && feed.hasMore && !feed.loadingMore;
  const loadedCount = feed.notes.length;
  useEffect(() => {
    const target = marker.current;
    if (!paging || !target) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) void live.current.feed.loadNextPage();
      },
      { threshold: 0.1 },
    );
    observer.observe(target);
    return () => observer.disconnect();
  }, [paging, loadedCount, live]);

  const leaveSelection = () => {
    setSelecting(false);
    setSelected(new Set());
  };
  const setFilter = (change: Partial<FeedFilters>) => setFilters((f) => ({ ...f, ...change }));

  const archiveNotes = (ids: ReadonlySet<string>) => {
    editLists(without(ids));
    void setArchived([...ids], view === "active" ? new Date().toISOString() : null);
  };

  const confirmDelete = async (note: FeedNote) => {
    const { error } = await deleteNote(note.id);
    if (!error) editLists(without(new Set([note.id])));
    setDialog(null);
  };
  const confirmBulkDelete = async () => {
    const ids = [...selected];
    const results = await Promise.all(ids.map((id) => deleteNote(id)));
    editLists(without(new Set(ids.filter((_, i) => !results[i].error))));
    setDialog(null);
    leaveSelection();
  };

  const merge = async (archiveOriginals: boolean) => {
    setDialog(null);
    setMerging(true);
    const ids = mergeOrder(
      loaded.filter((note, i, all) => selected.has(note.id) && all.findIndex((n) => n.id === note.id) === i),
    );
    const { error } = await mergeNotes(ids);
    if (error) {
      console.error("[merge-notes] failed:", error);
      showAlert(failureText(error, "Could not merge the selected notes. Please try again."));
    } else {
      if (archiveOriginals) await setArchived(ids, new Date().toISOString());
      leaveSelection();
      await feed.reloadFirstPage();
    }
    setMerging(false);
  };

  const sync = async () => {
    setSyncing(true);
    const { calendar } = context;
    await Promise.all([
      calendar?.syncNow({ force: true }).catch(() => undefined),
      feed.reloadFirstPage(),
      context.reloadLabels(),
      context.reloadTasks(),
    ]);
    await context.reloadUpcoming();
    pending.refresh();
    calendar?.notifyCalendarsResynced();
    setSyncing(false);
  };

  const start = () => {
    if (recording.phase === "recording" || recording.phase === "paused") recording.openOverlay();
    else void recording.startRecording();
  };

  const showLinkCopied = () => {
    setLinkCopied(true);
    setTimeout(() => setLinkCopied(false), LINK_NOTICE_MS);
  };

  const rowHandlers = {
    onOpen: useCallback((note: FeedNote) => navigate(`/notes/${note.id}`), [navigate]),
    onToggleSelected: useCallback(
      (note: FeedNote) =>
        setSelected((set) => {
          const next = new Set(set);
          if (next.has(note.id)) next.delete(note.id);
          else next.add(note.id);
          return next;
        }),
      [],
    ),
    onMenu: useCallback((note: FeedNote | null) => setMenuNoteId(note?.id ?? null), []),
    onEditLabels: useCallback((note: FeedNote) => setDialog({ kind: "note-labels", note }), []),
    onShare: useCallback((note: FeedNote) => setDialog({ kind: "share", note }), []),
    onDelete: useCallback((note: FeedNote) => setDialog({ kind: "delete", note }), []),
  };
  const archiveOne = useLatest((note: FeedNote) => {
    setMenuNoteId(null);
    archiveNotes(new Set([note.id]));
  });
  const onArchive = useCallback((note: FeedNote) => archiveOne.current(note), [archiveOne]);

  const emptyNow = groups.length === 0 && pendingRows.length === 0;
  // Nothing could be read: that is no sign of an empty feed.
  const unreadable = feed.failed && feed.notes.length === 0 && !search.results;
  return (
    <section className="feed" data-screen="home">
      <FeedHeader
        counts={counts}
        status={filters.status}
        onToggleStatus={(key: StatusFilter) => setFilter({ status: filters.status === key ? null : key })}
        syncing={syncing}
        onSync={() => void sync()}
        canSelect={feed.notes.length > 0}
        selection={selecting ? { count: selected.size, allSelected } : null}
        onStartSelection={() => {
          setSelecting(true);
          setSelected(new Set());
          setMenuNoteId(null);
        }}
        onSelectAll={() => setSelected(new Set(visible.map((note) => note.id)))}
        onDeselect={() => setSelected(new Set())}
        onCancelSelection={leaveSelection}
      />
      <FeedFilterBar
        filters={filters}
        onSearch={(text) => setFilter({ search: text })}
        onDate={(date) => setFilter({ date })}
        onOpenRange={() => setDialog({ kind: "range" })}
        onClear={() => setFilters(NO_FILTERS)}
        view={view}
        onToggleArchived={() => {
          setView((v) => (v === "active" ? "archived" : "active"));
          leaveSelection();
          setMenuNoteId(null);
        }}
        labels={context.labels}
        onOpenLabelFilter={() => setLabelFilterOpen(true)}
        onRemoveLabel={(id) => setFilters((f) => ({ ...f, labels: new Set([...f.labels].filter((l) => l !== id)) }))}
        found={visible.length}
      />

      {view === "active" && pendingRows.length > 0 && (
        <PendingUploads
          entries={pendingRows}
          busy={pending.busy}
          uploading={pending.uploading}
          onRetry={(entry) =>
            void pending.retry(entry).then((outcome) => {
              if (outcome === "finished") void feed.reloadFirstPage();
            })
          }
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
          <button type="button" className="button secondary" onClick={() => reloadAll.current()}>
            Try again
          </button>
        </EmptyState>
      ) : emptyNow ? (
        <FeedEmpty
          filtered={active}
          archived={view === "archived"}
          onClear={() => setFilters(NO_FILTERS)}
          onStart={start}
          onBack={() => setView("active")}
        />
      ) : (
        groups.map((group) => (
          <section key={group.key} className="feed-day" aria-label={group.title}>
            <h2 className="feed-day-title">{group.title}</h2>
            <ul className="feed-notes">
              {group.notes.map((note) => (
                <NoteRow
                  key={note.id}
                  note={note}
                  view={view}
                  labelsById={labelsById}
                  tasks={context.tasks.get(note.id)}
                  selecting={selecting}
                  selected={selected.has(note.id)}
                  menuOpen={menuNoteId === note.id}
                  canShare={renderShareDialog !== null}
                  onArchive={onArchive}
                  {...rowHandlers}
                />
              ))}
            </ul>
          </section>
        ))
      )}
      <div ref={marker} className="feed-marker" aria-hidden />
      {feed.loadingMore && <Loader2 className="spin feed-loading" size={18} aria-label="Loading more notes" />}

      {selecting && (
        <SelectionBar
          archivedView={view === "archived"}
          count={selected.size}
          mergeAllowed={mergeAllowed}
          merging={merging}
          onLabel={() => setDialog({ kind: "bulk-labels" })}
          onMerge={() => setDialog({ kind: "merge" })}
          onArchive={() => {
            const ids = new Set(selected);
            leaveSelection();
            archiveNotes(ids);
          }}
          onDelete={() => setDialog({ kind: "bulk-delete" })}
        />
      )}

      {linkCopied && (
        <p className="feed-notice" role="status">
          <Check size={14} /> Link copied to clipboard
        </p>
      )}

      <ConfirmDialog
        open={dialog?.kind === "delete"}
        title="Delete Note"
        message="This permanently deletes the note and its recordings. To hide it without deleting, use Archive instead."
        confirmLabel="Delete"
        variant="danger"
        onConfirm={() => dialog?.kind === "delete" && void confirmDelete(dialog.note)}
        onCancel={() => setDialog(null)}
      />
      <ConfirmDialog
        open={dialog?.kind === "bulk-delete"}
        title="Delete Notes"
        message={`This permanently deletes ${selected.size} note${selected.size === 1 ? "" : "s"} and their recordings. To hide them without deleting, use Archive instead.`}
        confirmLabel="Delete"
        variant="danger"
        onConfirm={() => void confirmBulkDelete()}
        onCancel={() => setDialog(null)}
      />
      {dialog?.kind === "note-labels" && (
        <LabelPicker
          title="Edit labels"
          confirmLabel="Done"
          initialSelection={new Set(dialog.note.labels.map((label) => label.id))}
          onConfirm={async (chosen) => {
            const applied = await labelsService.applyLabels(dialog.note.id, chosen);
            if (!applied.error) void feed.reloadFirstPage();
            return applied;
          }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog?.kind === "bulk-labels" && (
        <LabelPicker
          title={`Label ${selected.size} note${selected.size === 1 ? "" : "s"}`}
          confirmLabel="Apply"
          initialSelection={new Set()}
          onConfirm={async (chosen) => {
            const applied = await Promise.all([...selected].map((id) => labelsService.applyLabels(id, chosen)));
            const failed = applied.find((result) => result.error);
            if (failed) return failed;
            leaveSelection();
            void feed.reloadFirstPage();
            return DONE;
          }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog?.kind === "merge" && (
        <MergeDialog
          count={selected.size}
          onMerge={(archive) => void merge(archive)}
          onCancel={() => setDialog(null)}
        />
      )}
      {dialog?.kind === "range" && (
        <DateRangePicker
          initial={filters.custom}
          onApply={(custom) => setFilter({ date: "custom", custom })}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog?.kind === "share" &&
        renderShareDialog?.({ noteId: dialog.note.id, onClose: () => setDialog(null), onLinkCopied: showLinkCopied })}
      {labelFilterOpen && (
        <LabelFilter
          selected={filters.labels}
          mode={filters.labelMode}
          onChange={(labels, labelMode) => setFilter({ labels, labelMode })}
          onClose={() => setLabelFilterOpen(false)}
          onManage={() => setManaging(true)}
          reloadKey={labelsVersion}
        />
      )}
      {managing && (
        <LabelsManager
          onClose={() => {
            setManaging(false);
            setLabelsVersion((n) => n + 1);
            void context.reloadLabels();
            void feed.reloadFirstPage();
          }}
        />
      )}
    </section>
  );
}

function FeedEmpty({
  filtered,
  archived,
  onClear,
  onStart,
  onBack,
}: {
  filtered: boolean;
  archived: boolean;
  onClear: () => void;
  onStart: () => void;
  onBack: () => void;
}) {
  if (filtered) {
    return (
      <EmptyState
        icon={<SearchX size={22} />}
        title="No matching notes"
        subtitle="Try a different search term or date range"
      >
        <button type="button" className="button secondary" onClick={onClear}>
          Clear Filters
        </button>
      </EmptyState>
    );
  }
  if (archived) {
    return (
      <EmptyState
        icon={<Archive size={22} />}
        title="Nothing archived"
        subtitle="Notes you archive are kept here, out of your main feed"
      >
        <button type="button" className="button secondary" onClick={onBack}>
          Back to notes
        </button>
      </EmptyState>
    );
  }
  return (
    <EmptyState
      icon={<FileText size={22} />}
      title="No notes yet"
      subtitle="Record a meeting or capture a quick note to get started"
    >
      <button type="button" className="button primary" onClick={onStart}>
        Start
      </button>
    </EmptyState>
  );
}
