#pragma once
// The meeting detector's thread: every 5 seconds, for as long as the program
// runs, it reads the process list and the default microphone and announces
// "nemba:meeting:started" and "nemba:meeting:ended" (detector_core.h).
#include <atomic>
#include <memory>
#include <stop_token>
#include <thread>

#include "lib/app_handle.h"
#include "lib/result.h"
#include "meeting_detector/detector_core.h"

namespace nemba::meeting_detector {

// The recorder's recording flag, shared with the audio thread that writes it.
using RecordingFlag = std::shared_ptr<const std::atomic<bool>>;

// Starts the thread "nemba-meeting-detector" with the real readings (/proc,
// the sound server's default source, the steady clock). Events go out
// through `app`, which must outlive the thread. The thread stops and is
// joined when the returned handle goes (or is asked to stop), at its next
// sleep. Fails with "Failed to spawn meeting detector thread".
Result<std::jthread> spawn(AppHandle& app, RecordingFlag recording);

// The thread's body: the start line, then a tick every 5 seconds until a stop
// is requested.
void run_loop(AppHandle& app, const RecordingFlag& recording, const std::stop_token& stop);

// The same loop over any inputs (tests).
void run_loop(DetectorCore::Inputs inputs, DetectorOutput& output, bool trace, const std::stop_token& stop);

}  // namespace nemba::meeting_detector
