#include "recording_opus/prepared_opus_files.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <system_error>
#include <thread>

#include "lib/log.h"
#include "lib/path_text.h"
#include "lib/thread_name.h"

namespace nemba {
namespace {
// Samples encoded between two looks at whether the job was called off.
constexpr std::size_t follow_chunk = 48000;
}  // namespace

struct PreparedOpusFiles::Job {
  std::filesystem::path wav;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopped = false;                   // the recording ended cleanly: finish the encoding
  FileStamp at_stop;                      // the WAV as the recorder left it
  bool cancelled = false;                 // drop it
  bool over = false;                      // the worker has nothing left to do
  std::atomic<std::uint64_t> encoded{0};  // samples of the WAV the worker has encoded
  std::unique_ptr<OpusPreparation> finished;
  std::thread worker;

  void stop(const FileStamp& stamp) {
    {
      std::lock_guard lock(mutex);
      stopped = true;
      at_stop = stamp;
    }
    wake.notify_all();
  }

  bool has_stopped() {
    std::lock_guard lock(mutex);
    return stopped;
  }

  // Ends the worker: at once when `call_off` or when the recording has not
  // stopped, else once it has finished the encoding or `limit` has passed.
  void end(bool call_off, std::optional<std::chrono::milliseconds> limit = std::nullopt) {
    {
      std::unique_lock lock(mutex);
      if (!call_off && stopped) {
        auto done = [this] { return over; };
        if (limit) {
          wake.wait_for(lock, *limit, done);
        } else {
          wake.wait(lock, done);
        }
      }
      if (!over) cancelled = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
  }

  void run(std::uint32_t sample_rate, std::uint64_t data_offset, std::chrono::milliseconds poll) {
    name_this_thread("nemba-encode");
    encode(sample_rate, data_offset, poll);
    {
      std::lock_guard lock(mutex);
      over = true;
    }
    wake.notify_all();
  }

  void encode(std::uint32_t sample_rate, std::uint64_t data_offset, std::chrono::milliseconds poll) {
    auto begun = OpusPreparation::begin(wav, sample_rate, data_offset);
    if (!begun) {
      log_failure("[Recording] {} is not encoded while recording: {}", quoted_path(wav), begun.error());
      return;
    }
    std::unique_ptr<OpusPreparation> prepared = std::move(begun).value();
    for (;;) {
      std::optional<FileStamp> finish;
      {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, poll, [this] { return stopped || cancelled; });
        if (cancelled) return;
        if (stopped) finish = at_stop;
      }
      // What the file has gained, a chunk at a time, so that a call-off is
      // heard soon even when the worker has fallen behind.
      for (;;) {
        auto got = prepared->follow(follow_chunk);
        if (!got) {
          log_failure("[Recording] the encoding made while recording {} failed: {}", quoted_path(wav),
                      got.error());
          return;
        }
        encoded.store(prepared->samples_encoded());
        if (got.value() < follow_chunk) break;
        std::lock_guard lock(mutex);
        if (cancelled) return;
      }
      if (finish) {
        if (auto r = prepared->finish(*finish); !r) {
          log_progress("[Recording] the encoding made while recording {} is dropped: {}", quoted_path(wav),
                       r.error());
          return;
        }
        std::lock_guard lock(mutex);
        finished = std::move(prepared);
        return;
      }
    }
  }
};

PreparedOpusFiles::PreparedOpusFiles(std::chrono::milliseconds poll) : poll_(poll) {}

PreparedOpusFiles::~PreparedOpusFiles() {
  std::list<std::unique_ptr<Job>> jobs;
  {
    std::lock_guard lock(mutex_);
    jobs.swap(jobs_);
  }
  for (auto& job : jobs) job->end(true);
}

std::unique_ptr<PreparedOpusFiles::Job> PreparedOpusFiles::remove(const std::filesystem::path& wav) {
  std::lock_guard lock(mutex_);
  for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
    if ((*it)->wav == wav) {
      std::unique_ptr<Job> job = std::move(*it);
      jobs_.erase(it);
      return job;
    }
  }
  return nullptr;
}

void PreparedOpusFiles::started(const std::filesystem::path& wav, std::uint32_t sample_rate,
                                std::uint64_t data_offset) {
  if (auto stale = remove(wav)) stale->end(true);
  auto job = std::make_unique<Job>();
  job->wav = wav;
  try {
    job->worker = std::thread([raw = job.get(), sample_rate, data_offset, poll = poll_] {
      raw->run(sample_rate, data_offset, poll);
    });
  } catch (const std::system_error& e) {
    log_failure("[Recording] {} is not encoded while recording: {}", quoted_path(wav), e.what());
    return;
  }
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
}

void PreparedOpusFiles::stopped(const std::filesystem::path& wav, bool stream_faulted) {
  if (stream_faulted) {
    // A recording that lost audio is compressed from its file alone.
    dropped(wav);
    return;
  }
  // The WAV as the recorder left it: the encoding is of that file or of none.
  UniqueFd fd(::open(wav.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  std::optional<FileStamp> stamp = fd ? file_stamp(fd.get()) : std::nullopt;
  if (!stamp) {
    dropped(wav);
    return;
  }
  std::list<std::unique_ptr<Job>> surplus;
  {
    std::lock_guard lock(mutex_);
    for (auto& job : jobs_) {
      if (job->wav == wav) job->stop(*stamp);
    }
    auto stopped = static_cast<std::size_t>(
        std::count_if(jobs_.begin(), jobs_.end(), [](const auto& job) { return job->has_stopped(); }));
    // The oldest stopped ones beyond the few kept.
    for (auto it = jobs_.begin(); stopped > kept && it != jobs_.end();) {
      if ((*it)->has_stopped()) {
        surplus.push_back(std::move(*it));
        it = jobs_.erase(it);
        --stopped;
      } else {
        ++it;
      }
    }
  }
  for (auto& job : surplus) job->end(true);
}

void PreparedOpusFiles::dropped(const std::filesystem::path& wav) {
  if (auto job = remove(wav)) job->end(true);
}

std::optional<std::uint64_t> PreparedOpusFiles::samples_encoded(const std::filesystem::path& wav) {
  std::lock_guard lock(mutex_);
  for (const auto& job : jobs_) {
    if (job->wav == wav) return job->encoded.load();
  }
  return std::nullopt;
}

std::unique_ptr<OpusPreparation> PreparedOpusFiles::take(const std::filesystem::path& wav,
                                                         std::optional<std::chrono::milliseconds> limit) {
  std::unique_ptr<Job> job = remove(wav);
  if (!job) return nullptr;
  job->end(false, limit);  // a recording still running is called off, a stopped one finished
  return std::move(job->finished);
}

}  // namespace nemba
