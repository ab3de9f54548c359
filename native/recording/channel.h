#pragma once
// The two channels between the recording manager and its audio thread: an
// unbounded command queue, and a one-message reply made for each request.
// Each end notices when the other end is gone.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace nemba {

namespace channel_detail {
template <class T>
struct Queue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> items;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace channel_detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<channel_detail::Queue<T>> queue) : queue_(std::move(queue)) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&&) noexcept = default;
  ~Sender() { close(); }

  // False when the receiving end is gone; the item is then dropped.
  bool send(T item) {
    std::lock_guard lock(queue_->mutex);
    if (queue_->receiver_gone) return false;
    queue_->items.push_back(std::move(item));
    queue_->ready.notify_one();
    return true;
  }

 private:
  void close() {
    if (!queue_) return;
    std::lock_guard lock(queue_->mutex);
    queue_->sender_gone = true;
    queue_->ready.notify_all();
  }
  std::shared_ptr<channel_detail::Queue<T>> queue_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<channel_detail::Queue<T>> queue) : queue_(std::move(queue)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  ~Receiver() {
    if (!queue_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(queue_->mutex);
      queue_->receiver_gone = true;
      dropped.swap(queue_->items);
    }
    // Dropped outside the lock: a request's reply end closes with it.
  }

  // Blocks for the next item; none once the sender is gone and nothing is left.
  std::optional<T> receive() {
    std::unique_lock lock(queue_->mutex);
    queue_->ready.wait(lock, [&] { return !queue_->items.empty() || queue_->sender_gone; });
    if (queue_->items.empty()) return std::nullopt;
    T item = std::move(queue_->items.front());
    queue_->items.pop_front();
    return item;
  }

 private:
  std::shared_ptr<channel_detail::Queue<T>> queue_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto queue = std::make_shared<channel_detail::Queue<T>>();
  return {Sender<T>(queue), Receiver<T>(queue)};
}

namespace channel_detail {
template <class T>
struct Slot {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<T> value;
  bool closed = false;
};
}  // namespace channel_detail

template <class T>
class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<channel_detail::Slot<T>> slot) : slot_(std::move(slot)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&&) noexcept = default;
  ~ReplySender() { close(); }

  void send(T value) {
    if (!slot_) return;
    std::lock_guard lock(slot_->mutex);
    if (!slot_->closed) slot_->value = std::move(value);
    slot_->closed = true;
    slot_->ready.notify_all();
  }

 private:
  void close() {
    if (!slot_) return;
    std::lock_guard lock(slot_->mutex);
    slot_->closed = true;
    slot_->ready.notify_all();
  }
  std::shared_ptr<channel_detail::Slot<T>> slot_;
};

template <class T>
class ReplyReceiver {
 public:
  explicit ReplyReceiver(std::shared_ptr<channel_detail::Slot<T>> slot) : slot_(std::move(slot)) {}

  // Blocks, with no time-out; none when the sender went away without replying.
  std::optional<T> wait() {
    std::unique_lock lock(slot_->mutex);
    slot_->ready.wait(lock, [&] { return slot_->closed; });
    return std::move(slot_->value);
  }

  // As wait(), for at most `limit`: false when the time ran out first.
  template <class Rep, class Period>
  bool wait_for(std::chrono::duration<Rep, Period> limit, std::optional<T>& reply) {
    std::unique_lock lock(slot_->mutex);
    if (!slot_->ready.wait_for(lock, limit, [&] { return slot_->closed; })) return false;
    reply = std::move(slot_->value);
    return true;
  }

 private:
  std::shared_ptr<channel_detail::Slot<T>> slot_;
};

template <class T>
std::pair<ReplySender<T>, ReplyReceiver<T>> make_reply() {
  auto slot = std::make_shared<channel_detail::Slot<T>>();
  return {ReplySender<T>(slot), ReplyReceiver<T>(slot)};
}

}  // namespace nemba
