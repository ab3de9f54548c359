/*
 * Turns one set of readings per tick into an in-a-meeting verdict and announces when it changes.
 * tick() fills an Evidence from the process scans, the recording flag and, only when not
 * recording, the microphone probe. debounce() turns the probe readings into a stable microphone
 * state. The verdict needs that state busy, an idle spell seen since start or since the last
 * recording, and corroborating processes. While recording, and during the cooldown after, the
 * verdict stays at its previous value; track_call_evidence() separately reports a call whose
 * processes vanish mid-recording.
 */
#include "meeting_detector/detector_core.h"

#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "lib/event_names.h"
#include "meeting_detector/log_values.h"
#include "meeting_detector/process_tables.h"

namespace nemba::meeting_detector {

// One tick's readings and what follows from them.
struct DetectorCore::Evidence {
  std::optional<std::string_view> app;  // display name of the meeting application found
  std::optional<std::string_view> helper;
  std::optional<std::string_view> dictation;
  bool browser = false;
  bool recording = false;
  std::optional<bool> mic;  // none while recording or when the probe fails

  bool app_present() const { return app.has_value(); }
  // Call evidence means a named application or a call-engine helper; it picks the "both" source
  // and drives the end-of-call check while recording.
  bool call_ev() const { return app_present() || helper.has_value(); }
  bool weak_ev() const { return app_present() || browser; }
  // A helper alone is enough; an application or browser counts only when no dictation tool runs,
  // so a browser beside a dictation tool is no meeting.
  bool corroborated() const { return helper.has_value() || (weak_ev() && !dictation.has_value()); }
  // A failed or skipped probe reads as not active; this feeds only the trace line.
  bool mic_active() const { return mic.value_or(false); }
};

DetectorCore::DetectorCore(Inputs inputs, DetectorOutput& output, bool trace)
    : in_(inputs), out_(output), trace_(trace) {}

// This probe is separate from the first tick's, so the microphone is asked twice before the first
// verdict.
void DetectorCore::announce_start() {
  out_.log(fmt::format("[MeetingDetector] starting (poll {}s, mic probe initial = {})", kPollInterval.count(),
                       show(in_.microphone.in_use())));
}

void DetectorCore::debounce(bool reading) {
  // pending_ holds the last reading fed in, and pending_count_ how many times in a row it came. A
  // failed probe is never fed, so it neither counts nor breaks a run: true, none, true reaches
  // true x2 and makes the state stable.
  if (pending_ == reading) {
    // Saturates instead of wrapping, so a very long run never drops back below 2.
    if (pending_count_ < std::numeric_limits<std::uint32_t>::max()) ++pending_count_;
    if (pending_count_ >= 2) {
      stable_mic_ = reading;
      // Two idle readings in a row confirm idle; nothing here clears it, only the end of a
      // recording in tick() does.
      if (!reading) idle_confirmed_ = true;
    }
  } else {
    pending_ = reading;
    pending_count_ = 1;
  }
}

void DetectorCore::tick() {
  Evidence ev;
  // Lower-cased once and shared by all four scans of this tick.
  const LowerCaseNames names(in_.processes.names());
  ev.app = find_meeting_app(names);
  ev.helper = find_helper(names);
  ev.dictation = find_dictation(names);
  ev.browser = find_browser(names);
  ev.recording = in_.recording.load();
  // The program's own recording keeps the microphone busy: no reading then.
  if (!ev.recording) ev.mic = in_.microphone.in_use();

  const auto now = in_.clock.now();
  // A recording has just ended: start the 8 s freeze and forget the microphone history, so a new
  // meeting needs two idle and then two busy readings after the freeze.
  if (was_recording_ && !ev.recording) {
    cooldown_until_ = now + kCooldown;
    pending_.reset();
    pending_count_ = 0;
    stable_mic_ = false;
    idle_confirmed_ = false;
  }
  // With ticks 5 s apart, a recording that ends at time T freezes the ticks at T and T+5; the tick
  // at T+10 is the first to feed the debounce again.
  const bool cooldown = cooldown_until_ && now < *cooldown_until_;
  if (!ev.recording && !cooldown && ev.mic) debounce(*ev.mic);

  // || binds tighter than ?:, so recording or cooldown keeps the previous verdict; otherwise all
  // three conditions must hold.
  const bool in_meeting =
      ev.recording || cooldown ? prev_ : stable_mic_ && idle_confirmed_ && ev.corroborated();

  // Logged before the first-tick rule below, so the first trace line still shows
  // idle_confirmed=false.
  if (trace_) {
    out_.log(fmt::format(
        "[MeetingDetector] tick \u2014 in_meeting={} (prev={}, first={}) mic_active={} stable_mic={} "
        "idle_confirmed={} corroborated={} (helper={} weak_ev={} dictation_present={}) pending={}x{} "
        "cooldown={} app_present={} call_ev={} browser={} dictation={} recording={}",
        show(in_meeting), show(prev_), show(first_), show(ev.mic_active()), show(stable_mic_),
        show(idle_confirmed_), show(ev.corroborated()), show(ev.helper), show(ev.weak_ev()),
        show(ev.dictation.has_value()), show(pending_), pending_count_, show(cooldown),
        show(ev.app_present()), show(ev.call_ev()), show(ev.browser), show(ev.dictation),
        show(ev.recording)));
  }

  if (first_) {
    // The first tick only learns: it announces nothing.
    first_ = false;
    // An idle first reading confirms idle at once, though debounce() has counted it only once. A
    // busy first reading leaves idle unconfirmed, so a meeting already running is announced only
    // after two idle readings and then two busy ones.
    if (!ev.recording && ev.mic == false) idle_confirmed_ = true;
  } else {
    track_call_evidence(ev);
    announce_change(ev, in_meeting);
  }
  prev_ = in_meeting;
  was_recording_ = ev.recording;
}

// Acts only while recording. Evidence present marks the call as seen; the first tick without it
// sets call_missing_, and the second emits meeting-ended once and clears both flags. Any tick
// without recording clears both, and the verdict itself is never changed here.
void DetectorCore::track_call_evidence(const Evidence& ev) {
  if (!ev.recording) {
    call_seen_ = false;
    call_missing_ = false;
  } else if (ev.call_ev()) {
    call_seen_ = true;
    call_missing_ = false;
  } else if (call_seen_ && !call_missing_) {
    call_missing_ = true;
  } else if (call_seen_) {
    // Gone on two ticks in a row after having been there: the call is over.
    out_.log(fmt::format(
        "[MeetingDetector] meeting ended (while recording) \u2014 call evidence gone, app={}, helper={}",
        show(ev.app), show(ev.helper)));
    out_.emit(events::meeting_ended, Json{{"reason", "meeting-ended"}});
    call_seen_ = false;
    call_missing_ = false;
  }
}

void DetectorCore::announce_change(const Evidence& ev, bool in_meeting) {
  // Edge-triggered against the previous tick's verdict, so each start or end is announced once.
  if (in_meeting && !prev_) {
    out_.log(
        fmt::format("[MeetingDetector] meeting started \u2014 app={}, helper={}, mic={}, browser={}, "
                    "dictation={}, recording={}",
                    show(ev.app), show(ev.helper), show(ev.mic), show(ev.browser), show(ev.dictation),
                    show(ev.recording)));
    Json payload;
    payload["app"] = ev.app ? Json(*ev.app) : Json(nullptr);
    // "both" when an application or helper was found; "mic" when only a browser corroborated.
    payload["source"] = ev.call_ev() ? "both" : "mic";
    out_.emit(events::meeting_started, payload);
  } else if (!in_meeting && prev_) {
    out_.log(fmt::format("[MeetingDetector] meeting ended \u2014 reason={}, app={}, helper={}, mic={}",
                         "mic-released", show(ev.app), show(ev.helper), show(ev.mic)));
    out_.emit(events::meeting_ended, Json{{"reason", "mic-released"}});
  }
}

// Accepts exactly "1", or four bytes that lower-case to "true": "tRuE" passes, "true " fails on
// its length, and bytes outside A-Z are compared as they are.
bool trace_setting(const char* value) {
  if (value == nullptr) return false;
  const std::string_view v(value);
  if (v == "1") return true;
  if (v.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    char c = v[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != "true"[i]) return false;
  }
  return true;
}

}  // namespace nemba::meeting_detector
