/*
 * Checks where invoke_on_main runs its task. While no thread owns the default GLib main context, a
 * call from another thread is queued until this thread iterates the context. While the calling
 * thread owns the context, the task runs before the call returns. Record notes the running thread,
 * the run count and whether the release callback fired.
 */
#include <gtest/gtest.h>

#include <thread>

#include "shell/main_loop.h"

namespace nemba::shell {
namespace {

struct Record {
  std::thread::id ran_on;
  int runs = 0;
  bool released = false;
};

gboolean note_thread(gpointer data) {
  auto* record = static_cast<Record*>(data);
  record->ran_on = std::this_thread::get_id();
  ++record->runs;
  return G_SOURCE_REMOVE;
}

void note_release(gpointer data) { static_cast<Record*>(data)->released = true; }

TEST(MainLoop, WorkFromAnotherThreadWaitsForTheLoop) {
  // No loop owns the context (as before start-up and after shut-down): a
  // worker's task must not run on the worker.
  Record record;
  std::thread worker([&] { invoke_on_main(note_thread, &record, note_release); });
  worker.join();
  EXPECT_EQ(record.runs, 0);
  EXPECT_FALSE(record.released);

  // Iterating the default context here until nothing more is dispatched runs the queued task on
  // this thread, then calls its release function.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(record.runs, 1);
  EXPECT_EQ(record.ran_on, std::this_thread::get_id());
  EXPECT_TRUE(record.released);
}

TEST(MainLoop, WorkOnTheLoopThreadRunsAtOnce) {
  // Acquiring the default context makes this thread its owner, which is the case where the task
  // runs at once.
  ASSERT_TRUE(g_main_context_acquire(nullptr));
  Record record;
  invoke_on_main(note_thread, &record, note_release);
  g_main_context_release(nullptr);
  EXPECT_EQ(record.runs, 1);
  EXPECT_EQ(record.ran_on, std::this_thread::get_id());
  EXPECT_TRUE(record.released);
}

}  // namespace
}  // namespace nemba::shell
