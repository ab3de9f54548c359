#include "driver_app.h"

#include "app_paths.h"
#include "base64.h"

namespace nemba {

std::uint64_t OrderedOutput::reserve() {
  std::lock_guard lock(mutex_);
  return next_slot_++;
}

void OrderedOutput::answer(std::uint64_t slot, std::string line) {
  std::lock_guard lock(mutex_);
  ready_.emplace(slot, std::move(line));
  flush_locked();
  answered_.notify_all();
}

void OrderedOutput::event(std::string line) {
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void OrderedOutput::flush_locked() {
  for (auto found = ready_.find(next_to_write_); found != ready_.end(); found = ready_.find(next_to_write_)) {
    std::fwrite(found->second.data(), 1, found->second.size(), stdout);
    std::fputc('\n', stdout);
    ready_.erase(found);
    ++next_to_write_;
  }
  std::fflush(stdout);
}

bool OrderedOutput::all_answered() {
  std::lock_guard lock(mutex_);
  return next_to_write_ == next_slot_;
}

void OrderedOutput::wait_all_answered() {
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [&] { return next_to_write_ == next_slot_; });
}

void MainQueue::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void MainQueue::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

void MainQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
}

void DriverApp::emit(std::string_view event, const nlohmann::json& payload) {
  output_.event(nlohmann::json{{"event", event}, {"payload", payload}}.dump());
}

Result<std::filesystem::path> DriverApp::app_data_dir() { return resolve_app_data_dir(identifier_); }

void DriverApp::exit(int code) {
  exit_code_ = code;
  main_.stop();
}

Result<DriverRequest> parse_driver_request(std::string_view line) {
  nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
  if (request.is_discarded() || !request.is_object()) return fail("invalid request: not a JSON object");
  auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) return fail("invalid request: \"cmd\" must be a string");
  if (auto bytes = request.find("bytes_b64"); bytes != request.end()) {
    if (!bytes->is_string()) return fail("invalid request: \"bytes_b64\" must be a string");
    auto decoded = base64_decode(bytes->get<std::string>());
    if (!decoded) return fail("invalid request: \"bytes_b64\" is not Base64");
    return DriverRequest{cmd->get<std::string>(), RawBytes{std::move(*decoded)}};
  }
  nlohmann::json args = nlohmann::json::object();
  if (auto found = request.find("args"); found != request.end() && !found->is_null()) args = *found;
  return DriverRequest{cmd->get<std::string>(), std::move(args)};
}

std::string driver_answer_line(const CommandAnswer& answer) {
  if (!answer) return nlohmann::json{{"err", answer.error()}}.dump();
  const CommandValue& value = answer.value();
  if (const auto* bytes = std::get_if<RawBytes>(&value)) {
    return nlohmann::json{{"bytes_b64", base64_encode(bytes->bytes)}}.dump();
  }
  return nlohmann::json{{"ok", std::get<Json>(value)}}.dump();
}

}  // namespace nemba
