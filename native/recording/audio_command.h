#pragma once
// The messages from the recording manager to its audio thread; each carries
// the reply end made for that one request.
#include <filesystem>
#include <variant>

#include "lib/app_handle.h"
#include "lib/result.h"
#include "recording/channel.h"
#include "recording/recording_result.h"

namespace nemba {

struct StartCommand {
  AppHandle* app;  // the live tap publishes through it; outlives the recorder
  std::filesystem::path recordings_dir;
  bool capture_system_audio;
  ReplySender<Result<void>> reply;
};

struct StopCommand {
  double active_secs;  // seconds recorded without pauses
  ReplySender<Result<RecordingResult>> reply;
};

struct DiscardCommand {
  ReplySender<Result<void>> reply;
};

using AudioCommand = std::variant<StartCommand, StopCommand, DiscardCommand>;

}  // namespace nemba
