#pragma once
// The rate our streams ask for on a source, process-wide. Pinning the
// built-in microphone records the wish here; the server resamples, and its
// own source settings (which other programs share) stay as they are.
#include <cstdint>
#include <string>

#include "platform/source_table.h"

namespace nemba::platform {

void pin_source_rate(const std::string& source_name, uint32_t rate);
// The pinned rate of the source, else its own rate.
uint32_t effective_source_rate(const SourceInfo& source);
void clear_pinned_rates();

}  // namespace nemba::platform
