/*
 * Sends the driver's output to a stream without blocking the caller. Callers hand lines to a
 * LineWriter, whose own thread writes them in batches. OrderedOutput gives each request a numbered
 * slot and holds answers that arrive early until every earlier slot is answered; events skip the
 * slots. MainQueue runs posted tasks one at a time on the thread that calls run(). DriverApp
 * exposes these through the application handle. parse_driver_request and driver_answer_line
 * convert between request lines and answer lines.
 */
#include "app/driver_app.h"

#include <algorithm>

#include "lib/app_paths.h"
#include "lib/base64.h"
#include "lib/event_names.h"
#include "lib/json_text.h"
#include "lib/thread_name.h"

namespace nemba {

LineWriter::LineWriter(std::FILE* out, std::size_t max_droppable)
    : out_(out), max_droppable_(std::max<std::size_t>(max_droppable, 1)), thread_([this] { run(); }) {}

LineWriter::~LineWriter() { close(); }

void LineWriter::write(std::string line, bool droppable) {
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    // Because droppable_waiting_ is at least 1 here, find_if always finds a droppable line.
    // Non-droppable lines are never erased.
    if (droppable && droppable_waiting_ >= max_droppable_) {
      auto oldest = std::find_if(lines_.begin(), lines_.end(), [](const Line& l) { return l.droppable; });
      lines_.erase(oldest);
      --droppable_waiting_;
    }
    lines_.push_back(Line{std::move(line), droppable});
    if (droppable) ++droppable_waiting_;
  }
  waiting_.notify_one();
}

void LineWriter::close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  waiting_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void LineWriter::run() {
  name_this_thread("nemba-output");
  std::deque<Line> batch;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      waiting_.wait(lock, [&] { return closing_ || !lines_.empty(); });
      // The loop returns only when closing_ is set and nothing is waiting, so close() still writes
      // every line queued before it.
      if (lines_.empty()) return;
      batch.swap(lines_);
      // The swap leaves lines_ empty, which is why the count is reset to 0. Lines written into the
      // new deque while the batch goes out start a new count.
      droppable_waiting_ = 0;
    }
    for (const Line& line : batch) {
      std::fwrite(line.text.data(), 1, line.text.size(), out_);
      std::fputc('\n', out_);
    }
    std::fflush(out_);
    batch.clear();
  }
}

// Slots are numbered in call order. The reader's posted tasks call this one at a time on the main
// queue, so the numbering follows request order.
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

void OrderedOutput::event(std::string line, bool droppable) { writer_.write(std::move(line), droppable); }

void OrderedOutput::flush_locked() {
  // Writes the run of consecutive answered slots that starts at next_to_write_. Example: with
  // slots 0, 1 and 2 reserved, an answer for 2 waits in ready_. The answer for 0 writes 0 only.
  // The answer for 1 then writes 1 and 2 and leaves next_to_write_ at 3.
  for (auto found = ready_.find(next_to_write_); found != ready_.end(); found = ready_.find(next_to_write_)) {
    writer_.write(std::move(found->second));
    ready_.erase(found);
    ++next_to_write_;
  }
}

// Every reserved slot has been written when the write cursor has caught up with the reservation
// counter.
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
      // Tasks posted before stop() still run, because the loop returns only once stopping_ is set
      // and the queue is empty.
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

void DriverApp::emit(std::string_view event, const Json& payload) {
  // Only pcm_frame events are droppable. Every other event, and every answer, reaches the stream
  // unless it comes after close().
  output_.event(Json{{"event", event}, {"payload", payload}}.dump(), event == events::pcm_frame);
}

Result<std::filesystem::path> DriverApp::app_data_dir() { return resolve_app_data_dir(identifier_); }

// The code is kept for exit_code(). Stopping the queue lets run() return after it finishes the
// tasks already queued.
void DriverApp::exit(int code) {
  exit_code_ = code;
  main_.stop();
}

// A "bytes_b64" key takes priority: the request then carries the decoded raw bytes, "args" is
// ignored, and no repeated keys are recorded. A missing or null "args" becomes an empty object.
Result<DriverRequest> parse_driver_request(std::string_view line) {
  auto parsed = parse_json_text(line);
  if (!parsed || !parsed->value.is_object()) return fail("invalid request: not a JSON object");
  const Json& request = parsed->value;
  auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) return fail("invalid request: \"cmd\" must be a string");
  if (auto bytes = request.find("bytes_b64"); bytes != request.end()) {
    if (!bytes->is_string()) return fail("invalid request: \"bytes_b64\" must be a string");
    auto decoded = base64_decode(bytes->get<std::string>());
    if (!decoded) return fail("invalid request: \"bytes_b64\" is not Base64");
    return DriverRequest{cmd->get<std::string>(), RawBytes{std::move(*decoded)}};
  }
  Json args = Json::object();
  if (auto found = request.find("args"); found != request.end() && !found->is_null()) args = *found;
  return DriverRequest{cmd->get<std::string>(), std::move(args),
                       repeated_below(parsed->repeated_keys, Json::json_pointer("/args"))};
}

std::string driver_answer_line(const CommandAnswer& answer) {
  // An error becomes {"err": …}, raw bytes become {"bytes_b64": …}, and any other value becomes
  // {"ok": …}.
  if (!answer) return Json{{"err", answer.error()}}.dump();
  const CommandValue& value = answer.value();
  if (const auto* bytes = std::get_if<RawBytes>(&value)) {
    return Json{{"bytes_b64", base64_encode(bytes->bytes)}}.dump();
  }
  return Json{{"ok", std::get<Json>(value)}}.dump();
}

}  // namespace nemba
