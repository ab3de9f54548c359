// The task detail sheet: every field of one task, complete / reopen /
// dismiss, and "Add to …" the user's default task app. The app is worked out
// through the server state's cache, again each time a sheet opens; each task
// shown starts with a fresh send state.
import "./tasks.css";
import { useQuery } from "@tanstack/react-query";
import { AlertCircle, Calendar, Check, CheckCircle2, ChevronRight, Clock, FileText, Loader2, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { DESKTOP_WORDS } from "../common/text/desktopWords";
import { IconButton } from "../common/ui/IconButton";
import { Modal } from "../common/ui/Modal";
import { useToast } from "../common/ui/ToastProvider";
import type { TaskDetailSlotProps, TaskRow } from "../notes";
import { resolveSendTarget, type SendTarget, sendTask } from "./quickSend";
import { taskKeys } from "./tasksApi";
import { longDateText, relativeDueText, statusBadge, urgencyBadge } from "./taskText";
import { asTask, noteTitleOf, type Task } from "./types";

export interface TaskDetailSheetProps extends Omit<TaskDetailSlotProps, "task" | "onDismiss"> {
  task: TaskRow | null | undefined;
  onDismiss?: (task: TaskRow) => void;
}

export function TaskDetailSheet({ task, ...actions }: TaskDetailSheetProps) {
  // undefined while the default app is still being worked out.
  const { data: target } = useQuery({
    queryKey: taskKeys.sendTarget(),
    queryFn: () => resolveSendTarget().catch(() => null),
  });
  if (!task) return null;
  return <TaskCard key={task.id} task={asTask(task)} target={target} {...actions} />;
}

type SendState = "idle" | "success" | "error";

function TaskCard({
  task,
  target,
  onClose,
  onComplete,
  onUncomplete,
  onDismiss,
}: Omit<TaskDetailSheetProps, "task"> & { task: Task; target: SendTarget | null | undefined }) {
  const toast = useToast();
  const navigate = useNavigate();
  const [busy, setBusy] = useState(false);
  const sending = useRef(false);
  const [state, setState] = useState<SendState>("idle");
  const [message, setMessage] = useState("");
  // The due texts are of the moment the task was opened.
  const [now] = useState(() => Date.now());
  // A send may end after this card is gone (closed, or another task shown):
  // its result still counts, but closing is then no longer this card's to do.
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  // The page behind stays still while the sheet is open.
  useEffect(() => {
    const overflow = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    return () => {
      document.body.style.overflow = overflow;
    };
  }, []);

  const completed = task.status === "completed";
  const due = task.time_to_trigger;
  const overdue = !!due && !completed && Date.parse(due) < now;
  const urgency = urgencyBadge(task.urgency);
  const status = statusBadge(task.status);
  const noteTitle = noteTitleOf(task);

  const then = (action: (t: TaskRow) => void) => () => {
    action(task);
    onClose();
  };

  const send = async () => {
    if (sending.current || !target) return;
    sending.current = true;
    setBusy(true);
    setState("idle");
    const { data: done, error } = await sendTask(task, target);
    if (error) {
      console.warn("[reminders] failed to add task:", error);
      setState("error");
      toast.error(`Couldn't add to ${target.name}`);
    } else {
      onComplete(task);
      setMessage(done);
      setState("success");
      if (shown.current) onClose();
      toast.success(done);
    }
    sending.current = false;
    setBusy(false);
  };

  return (
    <Modal label="Task" onClose={onClose} className="task-sheet">
      <header className="task-sheet-head">
        <span className={`task-sheet-icon tone-${completed ? "green" : urgency.tone}`}>
          {completed ? <Check size={16} /> : <AlertCircle size={16} />}
        </span>
        <span className={`task-badge tone-${urgency.tone}`}>{urgency.label}</span>
        <span className={`task-badge tone-${status.tone}`}>{status.label}</span>
        <IconButton className="task-icon-button task-sheet-close" label="Close" onClick={onClose}>
          <X size={16} />
        </IconButton>
      </header>
      <h2 className="task-sheet-description">{task.description}</h2>
      {task.context && (
        <section className="task-sheet-context">
          <h3>Context</h3>
          <p>{task.context}</p>
        </section>
      )}
      <div className="task-tiles">
        <div className={`task-tile${overdue ? " overdue" : ""}`} data-tile="due">
          <span className="task-tile-label">
            <Clock size={12} /> Due
          </span>
          <span className="task-tile-value">{due ? longDateText(due) : "No date"}</span>
          {due && <span className="task-tile-note">{relativeDueText(due, now) + (overdue ? " · Overdue" : "")}</span>}
        </div>
        <div className="task-tile" data-tile="created">
          <span className="task-tile-label">
            <Calendar size={12} /> Created
          </span>
          <span className="task-tile-value">{task.created_at ? longDateText(task.created_at) : "Unknown"}</span>
        </div>
        {noteTitle && (
          <div className="task-tile wide" data-tile="note">
            <span className="task-tile-label">
              <FileText size={12} /> From Note
            </span>
            <span className="task-tile-value">{noteTitle}</span>
          </div>
        )}
        {task.completed_at && (
          <div className="task-tile wide done" data-tile="completed">
            <span className="task-tile-label">
              <CheckCircle2 size={12} /> Completed
            </span>
            <span className="task-tile-value">{longDateText(task.completed_at)}</span>
          </div>
        )}
      </div>
      <div className="task-sheet-actions">
        {completed ? (
          <button type="button" className="task-button" onClick={then(onUncomplete)}>
            Mark as Pending
          </button>
        ) : (
          <button type="button" className="task-button primary" onClick={then(onComplete)}>
            Mark as Complete
          </button>
        )}
        {onDismiss && task.status !== "dismissed" && (
          <button type="button" className="task-button" onClick={then(onDismiss)}>
            Dismiss
          </button>
        )}
        {target === null && (
          <button
            type="button"
            className="task-button task-connect"
            onClick={() => {
              onClose();
              void navigate("/reminders");
            }}
          >
            <span className="task-connect-text">
              <span>Add to your task app</span>
              <small>{DESKTOP_WORDS.taskAppsExamples}</small>
            </span>
            <ChevronRight size={16} />
          </button>
        )}
        {target && (
          <button
            type="button"
            className="task-button"
            disabled={busy || state === "success"}
            onClick={() => void send()}
          >
            {busy ? (
              <>
                <Loader2 size={14} className="spin" /> Adding…
              </>
            ) : state === "success" ? (
              <>
                <Check size={14} /> {message}
              </>
            ) : (
              `Add to ${target.name}`
            )}
          </button>
        )}
      </div>
      {target && state === "error" && (
        <p className="task-sheet-error" role="alert">
          Couldn't add to {target.name}.{target.id === "apple_reminders" && ` ${DESKTOP_WORDS.taskSendCheck}`}
        </p>
      )}
    </Modal>
  );
}
