#pragma once
// The desktop's shared task store (Evolution Data Server), which the desktop's
// task apps show: its default task list, reached over the session bus.
//
// The store's client library keeps one registry of task lists per process,
// bound to the main context it was made on, which must keep turning. So a
// `TaskStore` runs the store's steps on a thread of its own ("nemba-reminders",
// started at first use) with a main context that turns for the store's whole
// life; keep one per process. A caller waits at most `limit` for its answer; a
// store that does not answer in time is given up on (the steps are cancelled
// and end on the store's thread), and the caller gets an error.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lib/result.h"
#include "reminders/due_date.h"

namespace nemba {

// One to-do item as the store keeps it.
struct TodoItem {
  std::string summary;
  std::optional<std::string> description;
  std::optional<int> priority;
  std::optional<LocalDateTime> due;  // floating: no time zone
};

class TaskStore {
 public:
  TaskStore();
  // Stops the thread; steps still under way are dropped.
  ~TaskStore();
  TaskStore(const TaskStore&) = delete;
  TaskStore& operator=(const TaskStore&) = delete;

  // Opens the default task list. Answers the list's name, or the store's message.
  Result<std::string> open_default_task_list(std::chrono::milliseconds limit);
  // Adds the item to the default task list. Answers the list's name, or the store's message.
  Result<std::string> add_to_default_task_list(const TodoItem& item, std::chrono::milliseconds limit);

  struct Loop;

 private:
  Result<std::string> visit(std::optional<TodoItem> item, std::chrono::milliseconds limit);

  std::mutex start_mutex_;
  std::unique_ptr<Loop> loop_;  // made at first use
};

}  // namespace nemba
