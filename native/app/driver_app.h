#pragma once
// The command driver's application handle: the program's router and state
// with no window. Answers and events are JSON lines on standard output.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "app_handle.h"
#include "command.h"

namespace nemba {

// Writes answers in the order their requests arrived, events as they happen.
class OrderedOutput {
 public:
  std::uint64_t reserve();
  void answer(std::uint64_t slot, std::string line);
  void event(std::string line);
  bool all_answered();
  void wait_all_answered();

 private:
  void flush_locked();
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
};
Result<DriverRequest> parse_driver_request(std::string_view line);
std::string driver_answer_line(const CommandAnswer& answer);

}  // namespace nemba
