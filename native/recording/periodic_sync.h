#pragma once
// Makes a file's written bytes durable at a steady pace, on a thread of its
// own: fdatasync may wait on the disk for long, which the microphone callback
// (that writes the samples) must never do. A power cut then costs at most one
// interval of what was written.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "lib/unique_fd.h"

namespace nemba {

class PeriodicSync {
 public:
  // Starts the thread "nemba-wav-sync", which syncs `fd` every `interval`.
  PeriodicSync(UniqueFd fd, std::chrono::milliseconds interval);
  // Stops the thread (a sync in progress ends first) and joins it.
  ~PeriodicSync();
  PeriodicSync(const PeriodicSync&) = delete;
  PeriodicSync& operator=(const PeriodicSync&) = delete;

  std::uint64_t syncs() const { return syncs_.load(); }

 private:
  void run(std::chrono::milliseconds interval);

  UniqueFd fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<std::uint64_t> syncs_{0};
  std::thread thread_;
};

}  // namespace nemba
