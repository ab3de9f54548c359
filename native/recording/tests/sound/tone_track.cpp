/*
 * Measures two known tones in a 16-bit recording, one whole window at a time. For each window,
 * track_tones builds the 4×4 least-squares normal equations for a cosine and a sine at each tone's
 * frequency. It passes them to solve and stores each tone's cosine and sine weights as one complex
 * number. discontinuities then walks one tone's complex values in order, flags windows whose value
 * jumps from the previous window or whose amplitude sinks, and merges each run of flagged windows
 * into one report. describe turns those reports into text.
 */
#include "recording/tests/sound/tone_track.h"

#include <array>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace nemba::testing_support {
namespace {

// Solves the 4×4 system a·x = b (Gaussian elimination with partial pivoting).
std::array<double, 4> solve(std::array<std::array<double, 4>, 4> a, std::array<double, 4> b) {
  // Forward elimination with partial pivoting: each column's pivot is the row at or below the
  // diagonal with the largest magnitude, so each later division by a[col][col] uses the largest
  // value available.
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 4; ++row)
      if (std::abs(a[row][col]) > std::abs(a[pivot][col])) pivot = row;
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    for (int row = col + 1; row < 4; ++row) {
      double f = a[row][col] / a[col][col];
      for (int k = col; k < 4; ++k) a[row][k] -= f * a[col][k];
      b[row] -= f * b[col];
    }
  }
  std::array<double, 4> x{};
  // Back substitution from the last row up; every x[k] it uses is already solved because k is
  // greater than row.
  for (int row = 3; row >= 0; --row) {
    double sum = b[row];
    for (int k = row + 1; k < 4; ++k) sum -= a[row][k] * x[k];
    x[row] = sum / a[row][row];
  }
  return x;
}

}  // namespace

std::vector<ToneWindow> track_tones(const std::vector<std::int16_t>& samples, double rate, double hz_a,
                                    double hz_b, std::size_t window) {
  std::vector<ToneWindow> out;
  // Angular step per sample for each tone; for example, 1000 Hz at a rate of 48000 gives 2π/48
  // radians.
  const double w[2] = {2 * std::numbers::pi * hz_a / rate, 2 * std::numbers::pi * hz_b / rate};
  // Only whole windows are fitted: 1000 samples with window 480 give windows at 0 and 480 and drop
  // the last 40, and a window of 0 gives no windows at all.
  for (std::size_t first = 0; window > 0 && first + window <= samples.size(); first += window) {
    std::array<std::array<double, 4>, 4> normal{};
    std::array<double, 4> rhs{};
    for (std::size_t n = first; n < first + window; ++n) {
      // Time is the absolute sample index, not the offset within the window, so a steady tone
      // yields the same complex value in every window.
      double t = static_cast<double>(n);
      const std::array<double, 4> basis = {std::cos(w[0] * t), std::sin(w[0] * t), std::cos(w[1] * t),
                                           std::sin(w[1] * t)};
      // Scales 16-bit values so full scale is about ±1.
      double x = samples[n] / 32768.0;
      // Accumulates Bᵀ·B and Bᵀ·x over the window's basis rows, which are the normal equations of
      // the least-squares fit.
      for (int r = 0; r < 4; ++r) {
        rhs[r] += basis[r] * x;
        for (int c = 0; c < 4; ++c) normal[r][c] += basis[r] * basis[c];
      }
    }
    // fit holds the cosine and sine weights for tone a, then for tone b.
    auto fit = solve(normal, rhs);
    // c·cos + s·sin = A·cos(θ − φ) with A·e^(iφ) = c + i·s.
    out.push_back({first, {{fit[0], fit[1]}, {fit[2], fit[3]}}});
  }
  return out;
}

std::vector<Discontinuity> discontinuities(const std::vector<ToneWindow>& windows, int which, double rate,
                                           double level, double max_step, double min_share) {
  std::vector<Discontinuity> found;
  bool in_run = false;
  for (std::size_t k = 0; k < windows.size(); ++k) {
    // which must be 0 or 1, because it indexes the two-element array directly.
    std::complex<double> z = windows[k].tones[which];
    // The first window has nothing before it and counts as step 0. Later steps are the distance
    // between neighbouring complex fits, measured in units of level.
    double step = k == 0 ? 0.0 : std::abs(z - windows[k - 1].tones[which]) / level;
    double amplitude = std::abs(z);
    // Example with level 0.5, max_step 0.05 and min_share 0.5: a change of 0.03 gives step 0.06,
    // which is bad, and any amplitude under 0.25 is also bad.
    bool bad = step > max_step || amplitude < min_share * level;
    // A new entry opens only at the first bad window of a run and takes that window's start time.
    // Later bad windows only raise its step and lower its amplitude, and any good window ends the
    // run.
    if (bad && !in_run) found.push_back({windows[k].first_sample / rate, 0.0, amplitude});
    if (bad) {
      found.back().step = std::max(found.back().step, step);
      found.back().amplitude = std::min(found.back().amplitude, amplitude);
    }
    in_run = bad;
  }
  return found;
}

// Each entry begins with a newline, so an empty list gives an empty string.
std::string describe(const std::vector<Discontinuity>& found) {
  std::string text;
  for (const auto& d : found)
    text += fmt::format("\n  at {:.3f} s: step {:.3f}, amplitude {:.3f}", d.at_seconds, d.step, d.amplitude);
  return text;
}

}  // namespace nemba::testing_support
