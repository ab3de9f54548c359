/*
 * Wraps two asio thread pools behind spawn and spawn_blocking. General work gets the larger of two
 * and the hardware thread count (e.g. 8 on eight cores), and blocking work gets a fixed four, so
 * long jobs cannot take every general worker.
 */
#include "lib/task_runtime.h"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <algorithm>
#include <thread>

namespace nemba {

struct TaskRuntime::Pools {
  asio::thread_pool workers{std::max(2u, std::thread::hardware_concurrency())};
  asio::thread_pool blocking{4};
};

TaskRuntime::TaskRuntime() : pools_(std::make_unique<Pools>()) {}

// Destruction joins, so queued tasks finish before the pools are destroyed.
TaskRuntime::~TaskRuntime() { join(); }

void TaskRuntime::spawn(std::function<void()> task) { asio::post(pools_->workers, std::move(task)); }

void TaskRuntime::spawn_blocking(std::function<void()> task) {
  asio::post(pools_->blocking, std::move(task));
}

void TaskRuntime::join() {
  pools_->workers.join();
  pools_->blocking.join();
}

}  // namespace nemba
