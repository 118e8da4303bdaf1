#include "decoder/LayerDecoding.h"

#include <cmath>

namespace audio {
namespace {

struct ScaleMultipliers {
  double value[64];
  ScaleMultipliers() {
    // Every three steps halve the multiplier: index 0 gives 2.0, and index 3 gives 1.0.
    for (int i = 0; i < 63; ++i) value[i] = std::pow(2.0, 1.0 - i / 3.0);
    value[63] = 1e-20;
  }
};

}  // namespace

const double* ScaleFactorMultipliers() {
  static const ScaleMultipliers multipliers;
  return multipliers.value;
}

}  // namespace audio
