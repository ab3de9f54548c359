#pragma once
// The asynchronous workers that async commands run on, and the separate
// blocking-work pool for long synchronous work (compression, self test).
#include <functional>
#include <memory>

namespace nemba {

class TaskRuntime {
 public:
  TaskRuntime();
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task);
  void spawn_blocking(std::function<void()> task);
  // Waits for every queued task; used at shut-down and by tests.
  void join();

 private:
  struct Pools;
  std::unique_ptr<Pools> pools_;
};

}  // namespace nemba
