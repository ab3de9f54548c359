/*
 * Runs fdatasync on the owned descriptor from a worker thread, waking every interval until the
 * destructor sets stopping_ and notifies. thread_ is the last member, so fd_, the mutex and the
 * flag exist before run starts.
 */
#include "recording/periodic_sync.h"

#include <unistd.h>

#include <cerrno>

#include "lib/log.h"
#include "lib/os_error.h"
#include "lib/thread_name.h"

namespace nemba {

PeriodicSync::PeriodicSync(UniqueFd fd, std::chrono::milliseconds interval)
    : fd_(std::move(fd)), thread_([this, interval] { run(interval); }) {}

PeriodicSync::~PeriodicSync() {
  {
    // Set under the mutex, so run cannot test the predicate and then miss the notify.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void PeriodicSync::run(std::chrono::milliseconds interval) {
  name_this_thread("nemba-wav-sync");
  bool reported = false;
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, interval, [this] { return stopping_; })) {
    // The mutex is released for the sync, so the destructor can set stopping_ without waiting on
    // the disk.
    lock.unlock();
    if (::fdatasync(fd_.get()) == 0) {
      syncs_.fetch_add(1);
    } else if (!reported) {
      // Once per recording: a disk that refuses would otherwise fill the log.
      log_failure("[Recording] could not make the recording durable: {}", os_error_text(errno));
      reported = true;
    }
    lock.lock();
  }
}

}  // namespace nemba
