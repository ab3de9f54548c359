// The Actions screen ("/actions"): the tasks of every note, sorted and
// grouped as on the note page, with more pages loaded as the list's end
// comes into view and the task detail sheet for the one pressed.
import { CheckCircle2, Loader2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useLatest } from "../common/ui/useLatest";
import { useNoteTasks } from "../notes";
import { TaskDetailSheet } from "./TaskDetailSheet";
import { TaskList } from "./TaskList";
import { pendingCount } from "./taskOrder";
import { asTask } from "./types";
import { useTaskFeed } from "./useTaskFeed";

export function ActionsScreen() {
  const { tasks, setTasks, loading, pageLoading, hasMore, loadMore } = useTaskFeed();
  const actions = useNoteTasks(setTasks);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const selected = tasks.find((t) => t.id === selectedId) ?? null;

  const pending = pendingCount(tasks.map(asTask));
  const anyCompleted = tasks.some((t) => t.status === "completed");

  if (loading) {
    return (
      <section className="actions-screen loading" data-screen="actions">
        <Loader2 size={24} className="spin" aria-label="Loading" />
      </section>
    );
  }

  return (
    <section className="actions-screen" data-screen="actions">
      <header className="actions-head">
        <h1>Actions</h1>
        <p className="actions-count">{pending} pending</p>
      </header>
      {tasks.length === 0 ? (
        <div className="actions-empty">
          <CheckCircle2 size={28} />
          <h2>No tasks yet</h2>
          <p>Tasks will be extracted automatically from your notes</p>
        </div>
      ) : (
        <>
          <TaskList
            tasks={tasks}
            recentlyCompletedTaskIds={actions.recentlyCompletedTaskIds}
            onToggle={actions.toggle}
            onOpen={(task) => setSelectedId(task.id)}
            onDismiss={actions.dismiss}
            onStrikeFinished={actions.strikeFinished}
          />
          {pending === 0 && anyCompleted && (
            <div className="actions-caught-up">
              <h2>All caught up!</h2>
              <p>No pending tasks right now</p>
            </div>
          )}
        </>
      )}
      <PageMarker enabled={hasMore && !pageLoading} onVisible={loadMore} />
      {pageLoading && (
        <div className="actions-more">
          <Loader2 size={18} className="spin" aria-label="Loading more" />
        </div>
      )}
      <TaskDetailSheet
        task={selected}
        onClose={() => setSelectedId(null)}
        onComplete={actions.complete}
        onUncomplete={actions.reopen}
        onDismiss={actions.dismiss}
      />
    </section>
  );
}

/** An empty mark after the list that asks for the next page when a tenth of it comes into view. */
function PageMarker({ enabled, onVisible }: { enabled: boolean; onVisible: () => void }) {
  const marker = useRef<HTMLDivElement>(null);
  const visible = useLatest(onVisible);
  useEffect(() => {
    const element = marker.current;
    if (!enabled || !element) return;
    const observer = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && visible.current(), {
      threshold: 0.1,
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [enabled, visible]);
  return <div ref={marker} className="actions-marker" aria-hidden="true" />;
}
