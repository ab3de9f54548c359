// Benchmark of the microphone callback: one hour of simulated 10 ms blocks at
// 48 kHz with system audio mixed in. Prints the time per block, the
// allocations made by the callback after its first block, and the process's
// memory along the way.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "lib/tests/fake_app.h"
#include "platform/fake/fake_capture_control.h"
#include "recording/mic_callback.h"

namespace {

// Thread-local, so only allocations on the benchmark thread between the two flag writes are
// counted.
thread_local bool counting = false;
std::atomic<std::uint64_t> allocations{0};

}  // namespace

// Counts the allocations made while `counting` is set on this thread.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  // Zero-size requests become one byte so malloc still returns a distinct pointer; an exhausted
  // heap throws as the standard operator new does.
  if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Both deletes free what the malloc-based operator new returned.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Claims to listen to every event so the tap always emits, counting events and the base64 payload
// bytes they carry.
class CountingApp : public nemba::QuietApp {
 public:
  void emit(std::string_view, const nemba::Json& payload) override {
    ++events;
    bytes += payload["b64"].get_ref<const std::string&>().size();
  }
  bool listens(std::string_view) override { return true; }
  std::uint64_t events = 0;
  std::uint64_t bytes = 0;
};

// The second field of /proc/self/statm is resident pages, scaled by the page size in KiB: 2500
// pages of 4 KiB give 10000 KiB.
long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long pages_total = 0, pages_resident = 0;
  statm >> pages_total >> pages_resident;
  return pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace nemba;
  // Hours from the first argument, 1.0 by default; at 100 blocks a second, one hour is 360000
  // blocks.
  const double hours = argc > 1 ? std::atof(argv[1]) : 1.0;
  constexpr std::uint32_t rate = 48000;
  constexpr std::size_t block_frames = 480;  // 10 ms
  const auto blocks = static_cast<std::size_t>(hours * 3600 * 100);

  fake_capture::reset();
  char pattern[] = "/tmp/nemba-bench-XXXXXX";
  std::filesystem::path dir = ::mkdtemp(pattern);
  auto writer_state = std::make_shared<WriterState>();
  auto flags = std::make_shared<RecordingFlags>();
  // The writer, flags and generation 1 are armed as a start would, matching the generation given
  // to the callback state below.
  writer_state->writer = std::move(WavWriter::create_new(dir / "bench.wav", rate)).value();
  writer_state->active = true;
  writer_state->generation = 1;
  flags->is_recording = true;

  auto slot = std::make_shared<CaptureSlot>();
  // The fake capture runs so frames pushed below reach the slot the mixer reads.
  slot->capture = SystemAudioCapture::create();
  slot->capture->start();
  CountingApp app;
  CaptureCallbackState state(PcmTap(&app, flags, rate), SystemMixer(slot, rate), writer_state, flags, 1, 1);

  std::vector<float> mic(block_frames);
  std::vector<float> system(block_frames * 2);
  std::vector<double> micros(blocks, 0.0);  // touched now, so it does not grow the process later
  std::uint64_t allocations_after_first = 0;
  long rss_start = 0;
  std::printf("blocks: %zu (%.2f h of 10 ms blocks at %u Hz, system audio mixed)\n", blocks, hours, rate);

  for (std::size_t b = 0; b < blocks; ++b) {
    for (std::size_t i = 0; i < block_frames; ++i) {
      double t = static_cast<double>(b * block_frames + i) / rate;
      mic[i] = static_cast<float>(0.3 * std::sin(2 * 3.14159265 * 440 * t));
      // Both stereo channels carry the same tone, pushed just before each mic block so the mixer
      // has system audio to add.
      system[2 * i] = system[2 * i + 1] = static_cast<float>(0.2 * std::sin(2 * 3.14159265 * 660 * t));
    }
    fake_capture::push_system_frames(system, 2, rate);

    // Only on_mic_block runs while counting is set, and the first block is left out of the total.
    std::uint64_t before = allocations.load();
    counting = true;
    auto t0 = std::chrono::steady_clock::now();
    on_mic_block(state, mic.data(), mic.size());
    auto t1 = std::chrono::steady_clock::now();
    counting = false;
    if (b > 0) allocations_after_first += allocations.load() - before;
    micros[b] = std::chrono::duration<double, std::micro>(t1 - t0).count();

    // Block 1000 is 10 s in, the baseline for the memory growth reported at the end.
    if (b == 1000) rss_start = resident_kib();
    // Every 60000 blocks, 10 minutes, and b / 6000 gives minutes: 60000 / 6000 = 10.0.
    if (b > 0 && b % (std::size_t{100} * 600) == 0)
      std::printf("  %5.1f min: resident %ld KiB\n", b / 6000.0, resident_kib());
  }
  long rss_end = resident_kib();
  (void)writer_state->writer->finalize();
  auto file_bytes = std::filesystem::file_size(dir / "bench.wav");
  writer_state->writer.reset();
  std::filesystem::remove_all(dir);

  std::sort(micros.begin(), micros.end());
  // Percentiles index the sorted times at q·(n−1), truncated: for 360000 blocks, p99 is element
  // 356399.
  auto pct = [&](double q) { return micros[static_cast<std::size_t>(q * (micros.size() - 1))]; };
  std::printf("per block: p50 %.2f us, p99 %.2f us, p99.9 %.2f us, max %.2f us (goal: p99 < 100 us)\n",
              pct(0.5), pct(0.99), pct(0.999), micros.back());
  std::printf("allocations by the callback after the first block: %llu (goal: 0)\n",
              static_cast<unsigned long long>(allocations_after_first));
  std::printf("resident memory: %ld KiB after 10 s, %ld KiB at the end (%+ld KiB)\n", rss_start, rss_end,
              rss_end - rss_start);
  std::printf("tap frames: %llu, WAV file: %llu bytes, samples written: %llu\n",
              static_cast<unsigned long long>(app.events), static_cast<unsigned long long>(file_bytes),
              static_cast<unsigned long long>(writer_state->samples_written.load()));
  // The capture slot is torn down last, after the writer is gone.
  teardown_capture_slot(*slot);
  return 0;
}
