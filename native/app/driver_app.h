#pragma once
// The command driver's application handle: the program's router and state
// with no window. Answers and events are JSON lines on standard output.
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "lib/app_handle.h"
#include "lib/command.h"

namespace nemba {

// Lines for an output stream, written by a thread of its own: whoever hands
// a line over never waits for the stream's reader (the audio callback emits
// the live tap through here). Only droppable lines are ever lost: while
// `max_droppable` of them wait, a new one pushes out the oldest.
class LineWriter {
 public:
  static constexpr std::size_t default_max_droppable = 64;

  explicit LineWriter(std::FILE* out, std::size_t max_droppable = default_max_droppable);
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  void write(std::string line, bool droppable = false);
  // Writes what is still waiting and joins the thread; later lines are dropped.
  void close();

 private:
  struct Line {
    std::string text;
    bool droppable = false;
  };
  void run();

  std::FILE* out_;
  const std::size_t max_droppable_;
  std::mutex mutex_;
  std::condition_variable waiting_;
  std::deque<Line> lines_;
  std::size_t droppable_waiting_ = 0;
  bool closing_ = false;
  std::thread thread_;
};

// Writes answers in the order their requests arrived, events as they happen.
class OrderedOutput {
 public:
  explicit OrderedOutput(LineWriter& writer) : writer_(writer) {}
  std::uint64_t reserve();
  void answer(std::uint64_t slot, std::string line);
  // A droppable event may be lost when the reader falls behind (frames of the live tap).
  void event(std::string line, bool droppable = false);
  bool all_answered();
  void wait_all_answered();

 private:
  void flush_locked();
  LineWriter& writer_;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::uint64_t next_slot_ = 0;
  std::uint64_t next_to_write_ = 0;
  std::map<std::uint64_t, std::string> ready_;
};

// The driver's single "main thread": a queue of tasks run one at a time.
class MainQueue {
 public:
  void post(std::function<void()> task);
  // Runs tasks until stop() and an empty queue.
  void run();
  void stop();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
};

class DriverApp : public AppHandle {
 public:
  DriverApp(std::string identifier, OrderedOutput& output, MainQueue& main)
      : identifier_(std::move(identifier)), output_(output), main_(main) {}

  std::shared_ptr<WindowHandle> window(std::string_view) override { return nullptr; }
  void emit(std::string_view event, const Json& payload) override;
  Result<std::filesystem::path> app_data_dir() override;
  void run_on_main(std::function<void()> task) override { main_.post(std::move(task)); }
  Result<void> build_tray(TrayMenu) override { return fail("the command driver has no tray"); }
  Result<void> register_deep_link_schemes() override { return fail("the command driver takes no URLs"); }
  void exit(int code) override;
  void restart() override { exit(0); }

  std::optional<int> exit_code() const { return exit_code_; }

 private:
  std::string identifier_;
  OrderedOutput& output_;
  MainQueue& main_;
  std::optional<int> exit_code_;
};

// One request line → the call it asks for, or the error line to answer.
struct DriverRequest {
  std::string command;
  CommandPayload payload;
  RepeatedKeys repeated_keys{};  // within "args"
};
Result<DriverRequest> parse_driver_request(std::string_view line);
std::string driver_answer_line(const CommandAnswer& answer);

}  // namespace nemba
