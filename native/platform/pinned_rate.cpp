/*
 * Keeps a process-wide map from source name to pinned rate behind one mutex. Pinning the same name
 * again replaces the earlier rate. effective_source_rate falls back to the source's reported rate
 * when nothing is pinned.
 */
#include "platform/pinned_rate.h"

#include <map>
#include <mutex>

namespace nemba::platform {
namespace {
std::mutex pinned_mutex;
std::map<std::string, uint32_t>& pinned() {
  static std::map<std::string, uint32_t> rates;
  return rates;
}
}  // namespace

void pin_source_rate(const std::string& source_name, uint32_t rate) {
  std::lock_guard lock(pinned_mutex);
  pinned()[source_name] = rate;
}

uint32_t effective_source_rate(const SourceInfo& source) {
  std::lock_guard lock(pinned_mutex);
  auto found = pinned().find(source.name);
  return found != pinned().end() ? found->second : source.rate;
}

void clear_pinned_rates() {
  std::lock_guard lock(pinned_mutex);
  pinned().clear();
}

}  // namespace nemba::platform
