// One task in a list: a check circle, the description with its strike-through
// (drawn over the plain text and uncovered from the left), the chips below it,
// and a dismiss button over the chevron while the pointer is on the row.
import { Check, ChevronRight, FileText, X } from "lucide-react";
import { type MouseEvent, useEffect, useState } from "react";
import { IconButton } from "../common/ui/IconButton";
import { useLatest } from "../common/ui/useLatest";
import { shortDateText, urgencyBadge } from "./taskText";
import { noteTitleOf, type Task } from "./types";

const STRIKE_DELAY_MS = 120;
const STRIKE_DONE_MS = 520;

export interface TaskItemProps {
  task: Task;
  onToggle: (task: Task) => void;
  onOpen: (task: Task) => void;
  onDismiss: (task: Task) => void;
  justCompleted?: boolean;
  onStrikeFinished: (taskId: string) => void;
}

export function TaskItem({
  task,
  onToggle,
  onOpen,
  onDismiss,
  justCompleted = false,
  onStrikeFinished,
}: TaskItemProps) {
  const ticked = task.status === "completed";
  // While the row was just completed, the strike runs its own course; otherwise it follows the status.
  const [struck, setStruck] = useState(false);
  const strikeFinished = useLatest(onStrikeFinished);
  const id = task.id;

  useEffect(() => {
    if (!justCompleted) return;
    const strike = setTimeout(() => setStruck(true), STRIKE_DELAY_MS);
    const finish = setTimeout(() => strikeFinished.current(id), STRIKE_DONE_MS);
    return () => {
      clearTimeout(strike);
      clearTimeout(finish);
      setStruck(false);
    };
  }, [justCompleted, id, strikeFinished]);

  const strike = justCompleted ? (struck ? 1 : 0) : ticked ? 1 : 0;
  const stop = (action: () => void) => (event: MouseEvent) => {
    event.stopPropagation();
    action();
  };
  const description = task.description ?? "";
  const noteTitle = noteTitleOf(task);

  return (
    <li className={`task-row${ticked ? " ticked" : ""}`} data-task-id={task.id} onClick={() => onOpen(task)}>
      <IconButton
        className={`task-check${ticked ? " ticked" : ""}`}
        label={ticked ? "Mark as pending" : "Mark as completed"}
        aria-pressed={ticked}
        onClick={stop(() => onToggle(task))}
      >
        {ticked && <Check size={12} strokeWidth={3} />}
      </IconButton>
      <div className="task-main">
        <div className="task-description">
          <span className="task-description-plain">{description}</span>
          <span
            className="task-description-struck"
            aria-hidden="true"
            style={{ clipPath: `inset(0 ${(1 - strike) * 100}% 0 0)` }}
          >
            {description}
          </span>
        </div>
        {ticked ? (
          <div className="task-meta">
            <span>{task.completed_at ? `Completed ${shortDateText(task.completed_at)}` : "Completed"}</span>
            {noteTitle && (
              <span className="task-note">
                <FileText size={11} /> {noteTitle}
              </span>
            )}
          </div>
        ) : (
          <>
            <div className="task-meta">
              <span className={`task-chip tone-${urgencyBadge(task.urgency).tone}`}>
                {urgencyBadge(task.urgency).label}
              </span>
              {task.status === "triggered" && <span className="task-chip tone-blue">triggered</span>}
              {task.time_to_trigger && <span className="task-due">{shortDateText(task.time_to_trigger)}</span>}
              {noteTitle && (
                <span className="task-note">
                  <FileText size={11} /> {noteTitle}
                </span>
              )}
            </div>
            {task.context && <p className="task-context">{task.context}</p>}
          </>
        )}
      </div>
      <div className="task-end">
        <ChevronRight size={16} className="task-chevron" />
        <IconButton className="task-dismiss" label="Dismiss" onClick={stop(() => onDismiss(task))}>
          <X size={14} />
        </IconButton>
      </div>
    </li>
  );
}
