// The note page ("/notes/:id"): one note in three tabs, "Capture" (audio and
// transcript), "Recall" (summaries) and "Action" (action items).
import { ArrowLeft, Check, CloudOff, Loader2 } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { SERVER_UNREACHABLE } from "../../common/server/unreachable";
import { EmptyState } from "../../common/ui/EmptyState";
import { useTimedMark } from "../../common/ui/useTimedMark";
import { useShareDialog } from "../shareSlot";
import { SummaryEditor } from "../templates/SummaryEditor";
import { TemplatePicker } from "../templates/TemplatePicker";
import { TemplateViewer } from "../templates/TemplateViewer";
import { orderTemplates } from "../templates/templateHelpers";
import type { SummaryTemplate } from "../templates/types";
import { CaptureView } from "../transcript/CaptureView";
import { useNoteAudio } from "../transcript/noteAudio";
import { ActionTab } from "./ActionTab";
import { LabelsRow } from "./LabelsRow";
import { NoteDialogs } from "./NoteDialogs";
import { NoteMenu } from "./NoteMenu";
import { RecallTab } from "./RecallTab";
import { StatusPlaceholder } from "./StatusPlaceholder";
import { useNotePageSlots } from "./slots";
import type { SummaryRow } from "./types";
import { canRetranscribe, useNoteActions } from "./useNoteActions";
import { useNoteDetail } from "./useNoteDetail";
import { useNoteLabels } from "./useNoteLabels";
import { openTaskCount, useNoteTasks } from "./useNoteTasks";
import "../templates/sheet.css";
import "./notePage.css";
import { IconButton } from "../../common/ui/IconButton";

type Tab = "capture" | "recall" | "action";

const LINK_COPIED_MS = 2000;

export function NoteDetailScreen() {
  const { id = "" } = useParams();
  // Everything of one note starts afresh when another note is opened.
  return <NotePage key={id} id={id} />;
}

function NotePage({ id }: { id: string }) {
  const navigate = useNavigate();
  const slots = useNotePageSlots();
  const renderShareDialog = useShareDialog();
  const detail = useNoteDetail(id);
  const { note, summaries, tasks, templates, templatePrefs, generatingTemplateId } = detail;
  const actions = useNoteActions(detail);
  const taskActions = useNoteTasks(detail.setTasks);
  const noteLabels = useNoteLabels(id);
  const audio = useNoteAudio(note);
  const [tab, setTabState] = useState<Tab>("recall");
  // The Capture tab is made when first shown and then kept, so that playback goes on behind the other tabs.
  const [captureMade, setCaptureMade] = useState(false);
  const setTab = (next: Tab) => {
    setTabState(next);
    if (next === "capture") setCaptureMade(true);
  };
  const [menuSummaryId, setMenuSummaryId] = useState<string | null>(null);
  const [picker, setPicker] = useState(false);
  const [pickedTemplate, setPickedTemplate] = useState<SummaryTemplate | null>(null);
  const [editing, setEditing] = useState<SummaryRow | null>(null);
  const [viewing, setViewing] = useState<SummaryTemplate | null>(null);
  const [sharing, setSharing] = useState(false);
  const [attendees, setAttendees] = useState<unknown[]>([]);
  // Each copy shows the notice for its whole time.
  const [linkCopied, markLinkCopied] = useTimedMark(LINK_COPIED_MS);

  const status = note?.status;
  const { rereadSummariesAndTasks } = detail;
  // A ready note's summaries and tasks are read again whenever their tabs are shown.
  useEffect(() => {
    if (status === "ready" && (tab === "recall" || tab === "action")) void rereadSummariesAndTasks();
  }, [status, tab, rereadSummariesAndTasks]);

  const pickerTemplates = useMemo(
    () => orderTemplates(templates, templatePrefs.prefs),
    [templates, templatePrefs.prefs],
  );

  if (!note) {
    const back = (
      <button type="button" className="button secondary" onClick={() => navigate("/")}>
        Back to notes
      </button>
    );
    return (
      <section className="note-page">
        {detail.unreadable ? (
          <EmptyState icon={<CloudOff size={20} />} title={SERVER_UNREACHABLE}>
            <button type="button" className="button secondary" onClick={detail.retry}>
              Try again
            </button>
            {back}
          </EmptyState>
        ) : detail.missing ? (
          <EmptyState
            icon={<ArrowLeft size={20} />}
            title="This note could not be opened"
            subtitle="It may have been deleted."
          >
            {back}
          </EmptyState>
        ) : (
          <div className="note-loading">
            <Loader2 className="spin" size={22} aria-label="Loading note" />
          </div>
        )}
      </section>
    );
  }

  const active = summaries.find((s) => s.id === detail.selectedSummaryId) ?? summaries[0] ?? null;
  const main = note.audio_files;
  const taskCount = openTaskCount(tasks);
  const { LinkedEventRow } = slots;

  const chooseChip = (summary: SummaryRow) => {
    if (summary.id === active?.id) setMenuSummaryId((open) => (open === summary.id ? null : summary.id));
    else {
      setMenuSummaryId(null);
      detail.setSelectedSummaryId(summary.id);
    }
  };
  const viewTemplate = (summary: SummaryRow) => {
    setMenuSummaryId(null);
    const template = templates.find((t) => t.id === summary.template_id);
    if (template) setViewing(template);
  };
  const generate = (templateId: string) => {
    setPicker(false);
    setPickedTemplate(null);
    actions.generateSummary(templateId);
  };

  const showLinkCopied = () => markLinkCopied(true);

  const tabs: [Tab, string, number][] = [
    ["capture", "Capture", 0],
    ["recall", "Recall", 0],
    ["action", "Action", taskCount],
  ];

  return (
    <section className="note-page" data-note-status={note.status}>
      <header className="note-header">
        <IconButton className="icon-button" label="Back" onClick={() => navigate("/")}>
          <ArrowLeft size={18} />
        </IconButton>
        <div className="tabs note-tabs" role="tablist">
          {tabs.map(([key, label, count]) => (
            <button
              type="button"
              role="tab"
              key={key}
              aria-selected={tab === key}
              className={`tab${tab === key ? " active" : ""}`}
              onClick={() => setTab(key)}
            >
              {label}
              {count > 0 && <span className="tab-count">{count}</span>}
            </button>
          ))}
        </div>
        <NoteMenu
          onShare={renderShareDialog ? () => setSharing(true) : undefined}
          onRetranscribe={canRetranscribe(note) ? () => actions.ask({ kind: "retranscribe" }) : undefined}
          onDeleteAudio={main && !main.audio_deleted ? () => actions.ask({ kind: "delete-audio" }) : undefined}
          onDeleteNote={() => actions.ask({ kind: "delete-note" })}
        />
      </header>
      <h1 className="note-title">{note.title || "Untitled Note"}</h1>
      <LabelsRow noteLabels={noteLabels} />
      {LinkedEventRow && <LinkedEventRow noteId={note.id} onAttendees={setAttendees} />}

      {captureMade && (
        <div className="note-tab-body" hidden={tab !== "capture"}>
          <CaptureView
            note={note}
            markers={detail.markers}
            audio={audio}
            placeholder={<StatusPlaceholder note={note} processing={actions.processing} onProcess={actions.process} />}
          />
        </div>
      )}
      {tab === "recall" && (
        <div className="note-tab-body">
          <RecallTab
            note={note}
            summaries={summaries}
            active={active}
            menuOpenId={menuSummaryId}
            generating={generatingTemplateId !== null}
            processing={actions.processing}
            onChip={chooseChip}
            onCloseMenu={() => setMenuSummaryId(null)}
            onEdit={(s) => {
              setMenuSummaryId(null);
              setEditing(s);
            }}
            onViewTemplate={viewTemplate}
            onDelete={(s) => {
              setMenuSummaryId(null);
              actions.ask({ kind: "delete-summary", summary: s });
            }}
            onOpenPicker={() => setPicker(true)}
            onProcess={actions.process}
          />
        </div>
      )}
      {tab === "action" && (
        <div className="note-tab-body">
          <ActionTab tasks={tasks} actions={taskActions} />
        </div>
      )}

      {picker && (
        <TemplatePicker
          userId={detail.userId}
          templates={pickerTemplates}
          defaultTemplateId={templatePrefs.prefs.defaultTemplateId}
          starredIds={templatePrefs.prefs.starredIds}
          selectedTemplate={pickedTemplate}
          generatingTemplateId={generatingTemplateId}
          onSelectTemplate={setPickedTemplate}
          onGenerate={generate}
          onToggleStar={(tid) => void templatePrefs.toggleStar(tid)}
          onSetDefault={(tid) => void templatePrefs.setDefault(tid)}
          onClose={() => {
            setPicker(false);
            setPickedTemplate(null);
          }}
        />
      )}
      {editing && (
        <SummaryEditor
          summary={editing}
          saving={actions.savingSummary}
          onSave={(title, content) => void actions.saveSummary(editing.id, title, content, () => setEditing(null))}
          onClose={() => setEditing(null)}
        />
      )}
      {viewing && (
        <TemplateViewer
          template={viewing}
          isDefault={viewing.id === templatePrefs.prefs.defaultTemplateId}
          isStarred={templatePrefs.prefs.starredIds.includes(viewing.id)}
          onClose={() => setViewing(null)}
        />
      )}
      {sharing &&
        renderShareDialog?.({
          noteId: note.id,
          attendees,
          onClose: () => setSharing(false),
          onLinkCopied: showLinkCopied,
        })}
      {linkCopied && (
        <div className="note-link-copied" role="status">
          <Check size={14} /> Link copied to clipboard
        </div>
      )}
      <NoteDialogs dialog={actions.dialog} onConfirm={actions.confirm} onCancel={actions.cancel} />
    </section>
  );
}
