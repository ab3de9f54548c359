/*
 * Drives DetectorCore through scripted readings and checks the exact transcript of log lines and
 * events. run_ticks() sets each Tick's process names, probe answer and recording flag, ticks once,
 * checks that the probe was asked only when not recording, and moves the scripted clock on by the
 * poll interval. Transcript prefixes every line with its tick number. TickSequences covers the
 * debounce, idle confirmation, corroboration, the recording freeze, the cooldown and the
 * end-of-call check; the other tests cover trace lines, log escaping, the trace setting and the
 * thread loop.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "meeting_detector/detector_core.h"
#include "meeting_detector/log_values.h"
#include "meeting_detector/meeting_detector.h"

namespace nemba::meeting_detector {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;
using Lines = std::vector<std::string>;

// One tick's readings. `mic` is what the probe answers (none: it fails); it
// must not be asked while recording.
struct Tick {
  Names processes;
  // Left unread on recording ticks, since the detector must not probe then; run_ticks checks this.
  std::optional<bool> mic;
  bool recording = false;
};

class ScriptedProcesses : public ProcessList {
 public:
  std::vector<std::string> names() override { return current; }
  Names current;
};

class ScriptedMicrophone : public MicrophoneProbe {
 public:
  std::optional<bool> in_use() override {
    ++calls;
    return reading;
  }
  // What every probe answers until the script changes it; calls counts the probes so a test can
  // check when the detector asked.
  std::optional<bool> reading;
  int calls = 0;
};

class ScriptedClock : public Clock {
 public:
  std::chrono::steady_clock::time_point now() override { return at; }
  // Any fixed start works: the cooldown only compares times, so only the gaps between ticks
  // matter.
  std::chrono::steady_clock::time_point at{std::chrono::hours(1000)};
};

// Log lines and events in the order they came, each marked with its tick.
class Transcript : public DetectorOutput {
 public:
  void log(std::string_view line) override { lines.push_back(prefix() + std::string(line)); }
  void emit(std::string_view event, const Json& payload) override {
    lines.push_back(prefix() + "emit " + std::string(event) + " " + payload.dump());
  }
  // Lines logged before the first tick, such as the start line, carry no prefix.
  std::string prefix() const { return tick < 0 ? "" : std::to_string(tick) + ": "; }
  int tick = -1;
  Lines lines;
};

// The detector's scripted inputs.
struct Readings {
  ScriptedProcesses processes;
  ScriptedMicrophone microphone;
  ScriptedClock clock;
  // A real atomic, because Inputs holds a reference to one.
  std::atomic<bool> recording{false};
  // Inputs holds references only, so these Readings must outlive any core built from them.
  DetectorCore::Inputs inputs() { return {processes, microphone, clock, recording}; }
};

// Runs the ticks five seconds apart and answers what was logged and emitted.
Lines run_ticks(const std::vector<Tick>& ticks, bool trace = false) {
  Readings in;
  auto& [processes, microphone, clock, recording] = in;
  Transcript out;
  DetectorCore core(in.inputs(), out, trace);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const Tick& t = ticks[i];
    processes.current = t.processes;
    microphone.reading = t.mic;
    // Reset each tick so that the check below counts only this tick's probes.
    microphone.calls = 0;
    recording = t.recording;
    out.tick = static_cast<int>(i) + 1;
    core.tick();
    // The detector must probe exactly once per tick, and never while recording.
    EXPECT_EQ(microphone.calls, t.recording ? 0 : 1) << "probes on tick " << out.tick;
    // Moving the clock after each tick puts tick n at start + 5(n−1) seconds, which the cooldown
    // cases rely on.
    clock.at += kPollInterval;
  }
  return out.lines;
}

const Names kZoom{"systemd", "zoom.us", "bash"};
const Names kNothing{"systemd", "bash"};
// Matches the browser pattern "firefox" as a substring.
const Names kBrowser{"firefox-esr"};
// "Wispr Flow" lower-cases to the dictation pattern "wispr flow", which cancels a browser's
// evidence.
const Names kBrowserAndDictation{"firefox-esr", "Wispr Flow"};
// "CptHost" lower-cases to the helper "cpthost", which corroborates despite the dictation tool.
const Names kBrowserDictationHelper{"firefox-esr", "Wispr Flow", "CptHost"};

// The expected start line; mic and recording default to those of an ordinary start outside a
// recording.
std::string started(const std::string& app, const std::string& helper, const std::string& browser,
                    const std::string& dictation, const std::string& mic = "Some(true)",
                    const std::string& recording = "false") {
  return "[MeetingDetector] meeting started \u2014 app=" + app + ", helper=" + helper + ", mic=" + mic +
         ", browser=" + browser + ", dictation=" + dictation + ", recording=" + recording;
}
std::string released(const std::string& app, const std::string& mic) {
  return "[MeetingDetector] meeting ended \u2014 reason=mic-released, app=" + app +
         ", helper=None, mic=" + mic;
}
const std::string kZoomStarted = started("Some(\"Zoom\")", "None", "false", "None");
// The source is "both" because the application alone counts as call evidence.
const std::string kEmitZoom = "emit nemba:meeting:started {\"app\":\"Zoom\",\"source\":\"both\"}";
const std::string kEmitReleased = "emit nemba:meeting:ended {\"reason\":\"mic-released\"}";
// The reason sent by the end-of-call check during a recording, as distinct from the mic-released
// verdict change.
const std::string kEmitCallGone = "emit nemba:meeting:ended {\"reason\":\"meeting-ended\"}";

struct Case {
  const char* what;
  std::vector<Tick> ticks;
  Lines expected;
};

// In the after-recording case, tick 5 ends the recording at time T, so the ticks at T and T+5 keep
// the verdict. Tick 7, at T+10, feeds busy only once, so the reset stable state drops the verdict.
// A new start then needs ticks 9 and 10 idle and ticks 11 and 12 busy.
TEST(DetectorCore, TickSequences) {
  // The first case, traced: tick 1 feeds busy once and confirms no idle; ticks 2 and 3 make busy
  // stable, but idle is still unconfirmed; ticks 4 and 5 confirm idle; ticks 6 and 7 make busy
  // stable again, so tick 7 starts. In the failed-probe case, ticks 4, 5 (none) and 6 reach busy
  // x2 only at tick 6, because none is never fed.
  const Case cases[] = {
      {"a meeting already running at start waits for the microphone to go idle and busy again",
       {{kZoom, true},
        {kZoom, true},
        {kZoom, true},
        {kZoom, false},
        {kZoom, false},
        {kZoom, true},
        {kZoom, true}},
       {"7: " + kZoomStarted, "7: " + kEmitZoom}},
      {"an idle first probe confirms idle at once: started on tick 3",
       {{kZoom, false}, {kZoom, true}, {kZoom, true}},
       {"3: " + kZoomStarted, "3: " + kEmitZoom}},
      {"the first tick is silent even when everything points to a meeting", {{kZoom, true}}, {}},
      {"one busy reading is not enough; a failed probe keeps the count",
       {{kZoom, false}, {kZoom, true}, {kZoom, false}, {kZoom, true}, {kZoom, std::nullopt}, {kZoom, true}},
       {"6: " + kZoomStarted, "6: " + kEmitZoom}},
      {"a browser alone: no application, source mic",
       {{kBrowser, false}, {kBrowser, true}, {kBrowser, true}},
       {"3: " + started("None", "None", "true", "None"),
        "3: emit nemba:meeting:started {\"app\":null,\"source\":\"mic\"}"}},
      {"a dictation tool beside a browser is no meeting",
       {{kBrowserAndDictation, false}, {kBrowserAndDictation, true}, {kBrowserAndDictation, true}},
       {}},
      {"with a call engine running it is one, from both",
       {{kBrowserDictationHelper, false}, {kBrowserDictationHelper, true}, {kBrowserDictationHelper, true}},
       {"3: " + started("None", "Some(\"cpthost\")", "true", "Some(\"wispr flow\")"),
        "3: emit nemba:meeting:started {\"app\":null,\"source\":\"both\"}"}},
      {"a name that holds \"arc\" counts as a browser",
       {{{"search"}, false}, {{"search"}, true}, {{"search"}, true}},
       {"3: " + started("None", "None", "true", "None"),
        "3: emit nemba:meeting:started {\"app\":null,\"source\":\"mic\"}"}},
      {"the microphone released for two ticks ends it; so does the application going",
       {{kZoom, false},
        {kZoom, true},
        {kZoom, true},
        {kZoom, false},
        {kZoom, false},
        {kZoom, true},
        {kZoom, true},
        {kNothing, true}},
       {"3: " + kZoomStarted, "3: " + kEmitZoom, "5: " + released("Some(\"Zoom\")", "Some(false)"),
        "5: " + kEmitReleased, "7: " + kZoomStarted, "7: " + kEmitZoom,
        "8: " + released("None", "Some(true)"), "8: " + kEmitReleased}},
      {"while recording: frozen, no probe; the call gone for two ticks ends the meeting once",
       {{kZoom, false},
        {kZoom, true},
        {kZoom, true},
        {kZoom, std::nullopt, true},
        {kNothing, std::nullopt, true},
        {kNothing, std::nullopt, true},
        {kNothing, std::nullopt, true},
        {kNothing, std::nullopt, true}},
       {"3: " + kZoomStarted, "3: " + kEmitZoom,
        "6: [MeetingDetector] meeting ended (while recording) \u2014 call evidence gone, app=None, "
        "helper=None",
        "6: " + kEmitCallGone}},
      {"call evidence that comes back resets the count",
       {{kZoom, false},
        {kZoom, std::nullopt, true},
        {kNothing, std::nullopt, true},
        {kZoom, std::nullopt, true},
        {kNothing, std::nullopt, true},
        {kNothing, std::nullopt, true}},
       {"6: [MeetingDetector] meeting ended (while recording) \u2014 call evidence gone, app=None, "
        "helper=None",
        "6: " + kEmitCallGone}},
      {"after a recording: 8 s frozen, then the verdict drops; a new meeting needs idle, then busy",
       {{kZoom, false},
        {kZoom, true},
        {kZoom, true},
        {kZoom, std::nullopt, true},
        {kZoom, true},
        {kZoom, true},
        {kZoom, true},
        {kZoom, true},
        {kZoom, false},
        {kZoom, false},
        {kZoom, true},
        {kZoom, true}},
       {"3: " + kZoomStarted, "3: " + kEmitZoom, "7: " + released("Some(\"Zoom\")", "Some(true)"),
        "7: " + kEmitReleased, "12: " + kZoomStarted, "12: " + kEmitZoom}},
      {"a recording that ends while the verdict is off announces nothing",
       {{kZoom, false},
        {kZoom, std::nullopt, true},
        {kZoom, true},
        {kZoom, true},
        {kZoom, true},
        {kZoom, true}},
       {}},
  };
  // Each case gets a fresh detector from run_ticks, so no state carries over from one case to the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_ticks(c.ticks), c.expected);
  }
}

TEST(DetectorCore, TraceLinesAndTheStartLine) {
  Readings in;
  Transcript out;
  DetectorCore core(in.inputs(), out, true);
  // A failed probe for the start line shows as None.
  in.microphone.reading = std::nullopt;
  core.announce_start();
  in.microphone.reading = false;
  // The one Slack huddle process is both an application and a helper, and "Dictation" matches the
  // dictation table; corroborated is still true because a helper suffices.
  in.processes.current = {"Slack Helper (Huddle)", "Dictation"};
  core.tick();
  in.recording = true;
  // On this recording tick no probe is made, so mic_active is false and the pending count stays at
  // 1, while idle_confirmed now shows the first-tick rule's effect.
  core.tick();
  EXPECT_EQ(
      out.lines,
      (Lines{
          "[MeetingDetector] starting (poll 5s, mic probe initial = None)",
          "[MeetingDetector] tick \u2014 in_meeting=false (prev=false, first=true) mic_active=false "
          "stable_mic=false idle_confirmed=false corroborated=true (helper=Some(\"slack helper (huddle)\") "
          "weak_ev=true dictation_present=true) pending=Some(false)x1 cooldown=false app_present=true "
          "call_ev=true browser=false dictation=Some(\"dictation\") recording=false",
          "[MeetingDetector] tick \u2014 in_meeting=false (prev=false, first=false) mic_active=false "
          "stable_mic=false idle_confirmed=true corroborated=true (helper=Some(\"slack helper (huddle)\") "
          "weak_ev=true dictation_present=true) pending=Some(false)x1 cooldown=false app_present=true "
          "call_ev=true browser=false dictation=Some(\"dictation\") recording=true"}));
}

// Anyone can give a process any name: a name never reaches the log, only the
// tables' texts do, so a line break in a name cannot forge a line.
TEST(DetectorCore, ProcessNamesWithControlCharactersCannotForgeLines) {
  // Lower-cased, this name holds "zoom.us", so it matches Zoom; only the table's display name
  // appears in the log.
  const Names forged{"x\n[MeetingDetector] meeting ended \u2014 reason=mic-released\rZOOM.US\t\x1b[2K"};
  Lines lines = run_ticks({{forged, false}, {forged, true}, {forged, true}});
  EXPECT_EQ(lines, (Lines{"3: " + kZoomStarted, "3: " + kEmitZoom}));
  // No log line or event may carry a raw line break, tab or escape byte.
  for (const std::string& line : lines) EXPECT_EQ(line.find_first_of("\n\r\t\x1b"), std::string::npos);
}

TEST(LogValues, OptionalsAndQuotedText) {
  EXPECT_EQ(show(std::optional<std::string_view>{}), "None");
  EXPECT_EQ(show(std::optional<std::string_view>{"slack helper (huddle)"}),
            R"x(Some("slack helper (huddle)"))x");
  // The explicit length of 11 keeps the embedded NUL, whose escape is checked too.
  EXPECT_EQ(show(std::optional<std::string_view>{std::string_view("a\"b\\c\n\r\t\0\x1b!", 11)}),
            R"(Some("a\"b\\c\n\r\t\0\u{1b}!"))");
  // An ill-formed byte is shown as U+FFFD.
  EXPECT_EQ(show(std::optional<std::string_view>{"bad \xff"}), "Some(\"bad \ufffd\")");
  EXPECT_EQ(show(std::optional<bool>{false}), "Some(false)");
  EXPECT_EQ(show(std::optional<bool>{}), "None");
}

TEST(DetectorCore, TraceSetting) {
  for (const char* on : {"1", "true", "TRUE", "True", "tRuE"}) EXPECT_TRUE(trace_setting(on)) << on;
  // "true " and " true" fail the length check, "11" is not exactly "1", and the last entry checks
  // four bytes outside ASCII.
  for (const char* off : {"", "0", "yes", "true ", " true", "truee", "11", "\xff\xfe\xfd\xfc"}) {
    EXPECT_FALSE(trace_setting(off)) << off;
  }
  EXPECT_FALSE(trace_setting(nullptr));
}

// The loop announces its start, ticks at once, and a stop request ends it
// during its sleep rather than at the end of the 5 seconds.
TEST(RunLoop, TicksAtOnceAndStopsDuringItsSleep) {
  Readings in;
  class Signalling : public Transcript {
   public:
    void log(std::string_view line) override {
      Transcript::log(line);
      // told lets the promise be set only once, since a second set_value throws.
      if (line.find(" tick ") != std::string_view::npos && !told.exchange(true)) ticked.set_value();
    }
    std::promise<void> ticked;
    std::atomic<bool> told{false};
  } out;
  in.microphone.reading = true;
  std::jthread loop([&](const std::stop_token& stop) { run_loop(in.inputs(), out, true, stop); });
  // The first tick must come at once, well within the 10 s wait rather than after a poll interval.
  ASSERT_EQ(out.ticked.get_future().wait_for(10s), std::future_status::ready);
  const auto asked = std::chrono::steady_clock::now();
  loop.request_stop();
  loop.join();
  // The stop must cut the 5 s sleep short: well under 3 s passes between the request and the end
  // of the join.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s);
  // Only the start line and one trace line: the loop never reached a second tick.
  ASSERT_EQ(out.lines.size(), 2u);
  EXPECT_EQ(out.lines[0], "[MeetingDetector] starting (poll 5s, mic probe initial = Some(true))");
  EXPECT_EQ(in.microphone.calls, 2);  // the start line's probe and the first tick's
}

}  // namespace
}  // namespace nemba::meeting_detector
