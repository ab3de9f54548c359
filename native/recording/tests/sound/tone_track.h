#pragma once
// Follows two steady tones through a recording in short windows, to find the
// places where one of them jumps in phase, drops out or is cut: a
// least-squares fit of both sines per window, each sine's phase measured
// against the recording's own sample clock. A steady tone gives the same fit
// in every window; a gap of a few samples or a slip of one sample changes it
// by a few per cent.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nemba::testing_support {

struct ToneWindow {
  std::size_t first_sample = 0;
  // Per tone: amplitude · e^(i·phase) of amplitude · cos(2π·hz·n/rate − phase),
  // n counted from the file's first sample.
  std::complex<double> tones[2];
};

// One fit per whole window of `window` samples, from the file's first sample
// on.
std::vector<ToneWindow> track_tones(const std::vector<std::int16_t>& samples, double rate, double hz_a,
                                    double hz_b, std::size_t window);

struct Discontinuity {
  double at_seconds = 0;
  double step = 0;       // the largest change between neighbouring windows, relative to `level`
  double amplitude = 0;  // the smallest amplitude in the run
};

// Walks tone `which` (0 or 1) through `windows` and reports each run of bad
// windows once: the fit changes from the window before by more than
// `max_step` × `level` (a phase step, a gap or a change of level), or the
// amplitude is below `min_share` × `level`.
std::vector<Discontinuity> discontinuities(const std::vector<ToneWindow>& windows, int which, double rate,
                                           double level, double max_step, double min_share);

std::string describe(const std::vector<Discontinuity>& found);

}  // namespace nemba::testing_support
