// A sorted task list with its "To Do (n)" and "Completed" headings; dismissed
// tasks are not shown. The note page's "Action" tab and the Actions screen use it.
import "./tasks.css";
import type { TaskListSlotProps } from "../notes";
import { TaskItem } from "./TaskItem";
import { groupTasks } from "./taskOrder";
import { asTask, type Task } from "./types";

export function TaskList({
  tasks,
  recentlyCompletedTaskIds,
  onToggle,
  onOpen,
  onDismiss,
  onStrikeFinished,
}: TaskListSlotProps) {
  const { todo, completed } = groupTasks(tasks.map(asTask));
  const row = (task: Task) => (
    <TaskItem
      key={task.id}
      task={task}
      onToggle={onToggle}
      onOpen={onOpen}
      onDismiss={onDismiss}
      justCompleted={recentlyCompletedTaskIds.has(task.id)}
      onStrikeFinished={onStrikeFinished}
    />
  );
  return (
    <div className="task-list">
      {todo.length > 0 && (
        <>
          <h2 className="task-group">To Do ({todo.length})</h2>
          <ul className="task-rows">{todo.map(row)}</ul>
        </>
      )}
      {completed.length > 0 && (
        <>
          <h2 className="task-group">Completed</h2>
          <ul className="task-rows">{completed.map(row)}</ul>
        </>
      )}
    </div>
  );
}
