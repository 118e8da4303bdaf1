#include "morphs/KaiserSinc.h"

#include <cmath>

namespace audio {

namespace {

// Two ulps below the double nearest pi. The tables are meant to be
// reproducible bit for bit, so the constant is fixed rather than taken from
// whatever the platform's math header offers.
constexpr double kTablePi = 3.1415926535897922;

}  // namespace

double BesselI0(double z) {
  const double half = z / 2.0;
  double sum = 1.0;
  double term = 1.0;
  for (int n = 1;; ++n) {
    const double factor = half / n;
    term *= factor * factor;
    sum += term;
    if (term < sum * 1e-21) break;
  }
  return sum;
}

void FillKaiserSincTable(double* table, int size, double bandFactor, double beta) {
  table[0] = bandFactor;
  const double windowPeak = BesselI0(beta);
  const double last = static_cast<double>(size - 1);
  for (int i = 1; i < size; ++i) {
    const double w = i * kTablePi / kSincTableResolution;
    const double position = i / last;
    const double window = BesselI0(beta * std::sqrt(1.0 - position * position)) / windowPeak;
    table[i] = std::sin(w * bandFactor) / w * window;
  }
  table[size] = 0.0;
}

}  // namespace audio
