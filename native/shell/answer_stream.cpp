#include "shell/answer_stream.h"

#include <algorithm>
#include <cstring>
#include <variant>

namespace nemba::shell {

namespace {

using Bytes = std::variant<std::vector<std::uint8_t>, std::string>;

struct AnswerStream {
  GInputStream parent;
  Bytes* bytes;
  std::size_t offset;
  bool started;  // the first read was answered
  int nested;    // reads completed inside the current run
};

struct AnswerStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(AnswerStream, answer_stream, G_TYPE_INPUT_STREAM)

AnswerStream* self_of(GInputStream* stream) { return reinterpret_cast<AnswerStream*>(stream); }

std::size_t copy_out(AnswerStream* self, void* buffer, std::size_t count) {
  const auto [data, size] = std::visit(
      [](const auto& held) {
        return std::pair{reinterpret_cast<const char*>(held.data()), held.size()};
      },
      *self->bytes);
  std::size_t n = std::min(count, size - self->offset);
  std::memcpy(buffer, data + self->offset, n);
  self->offset += n;
  return n;
}

gssize read_fn(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  return gssize(copy_out(self_of(stream), buffer, count));
}

// GTask always answers on a later turn of the loop; GSimpleAsyncResult, which
// GLib keeps though it deprecated it, can also answer inside the call.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void read_async(GInputStream* stream, void* buffer, gsize count, int, GCancellable* cancellable,
                GAsyncReadyCallback callback, gpointer user_data) {
  AnswerStream* self = self_of(stream);
  GSimpleAsyncResult* result = g_simple_async_result_new(G_OBJECT(stream), callback, user_data,
                                                         reinterpret_cast<gpointer>(read_async));
  GError* error = nullptr;
  if (g_cancellable_set_error_if_cancelled(cancellable, &error)) {
    g_simple_async_result_take_error(result, error);
  } else {
    g_simple_async_result_set_op_res_gssize(result, gssize(copy_out(self, buffer, count)));
  }
  // The first read is answered on a later turn, as the request that hands the
  // stream over may still be starting; the rest in runs, each run's last read
  // on a later turn, so that the nesting stays shallow.
  if (self->started && self->nested < answer_stream_reads_per_turn) {
    ++self->nested;
    g_simple_async_result_complete(result);
    --self->nested;
  } else {
    self->started = true;
    g_simple_async_result_complete_in_idle(result);
  }
  g_object_unref(result);
}

gssize read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  GSimpleAsyncResult* simple = G_SIMPLE_ASYNC_RESULT(result);
  if (g_simple_async_result_propagate_error(simple, error)) return -1;
  return g_simple_async_result_get_op_res_gssize(simple);
}
G_GNUC_END_IGNORE_DEPRECATIONS

void finalize(GObject* object) {
  delete reinterpret_cast<AnswerStream*>(object)->bytes;
  G_OBJECT_CLASS(answer_stream_parent_class)->finalize(object);
}

void answer_stream_class_init(AnswerStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = finalize;
  GInputStreamClass* stream_class = G_INPUT_STREAM_CLASS(klass);
  stream_class->read_fn = read_fn;
  stream_class->read_async = read_async;
  stream_class->read_finish = read_finish;
}

void answer_stream_init(AnswerStream* self) {
  self->bytes = nullptr;
  self->offset = 0;
  self->started = false;
  self->nested = 0;
}

GInputStream* make(Bytes bytes) {
  auto* self = static_cast<AnswerStream*>(g_object_new(answer_stream_get_type(), nullptr));
  self->bytes = new Bytes(std::move(bytes));
  return G_INPUT_STREAM(self);
}

}  // namespace

GInputStream* answer_stream_new(std::vector<std::uint8_t> bytes) { return make(std::move(bytes)); }
GInputStream* answer_stream_new(std::string bytes) { return make(std::move(bytes)); }

}  // namespace nemba::shell
