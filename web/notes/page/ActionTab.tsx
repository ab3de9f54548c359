// The "Action" tab: the note's action items in the task list that the
// integrations provide, or the empty state.
import { ListChecks } from "lucide-react";
import { EmptyState } from "../../common/ui/EmptyState";
import { useNotePageSlots } from "./slots";
import type { TaskRow } from "./types";
import type { useNoteTasks } from "./useNoteTasks";

export function ActionTab({ tasks, actions }: { tasks: TaskRow[]; actions: ReturnType<typeof useNoteTasks> }) {
  const { TaskList, TaskDetailSheet } = useNotePageSlots();
  if (tasks.length === 0) {
    return (
      <EmptyState
        icon={<ListChecks size={20} />}
        title="No actions yet"
        subtitle="Actions will appear here once your note is processed"
      />
    );
  }
  return (
    <>
      {TaskList && (
        <TaskList
          tasks={tasks}
          recentlyCompletedTaskIds={actions.recentlyCompletedTaskIds}
          onToggle={actions.toggle}
          onOpen={actions.setOpenTask}
          onDismiss={actions.dismiss}
          onStrikeFinished={actions.strikeFinished}
        />
      )}
      {TaskDetailSheet && actions.openTask && (
        <TaskDetailSheet
          task={actions.openTask}
          onClose={() => actions.setOpenTask(null)}
          onComplete={actions.complete}
          onUncomplete={actions.reopen}
          onDismiss={actions.dismiss}
        />
      )}
    </>
  );
}
