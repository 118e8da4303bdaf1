// The Layer III hybrid filterbank: alias reduction, IMDCT with the block-type
// window, overlap-add with the previous granule and frequency inversion.
#pragma once

#include "core/Types.h"
#include "decoder/Layer3SideInfo.h"

namespace audio {

// Turns the 576 values of one channel and granule into 18 rows of 32
// subband samples. `overlap` is the channel's 32 x 18 carry from the previous
// granule and is updated. The values are altered by the alias reduction.
// The long blocks' IMDCT runs in the active kernel table's form (AVX on
// x86-64 processors that have it), HybridFilterBaseline in the baseline
// form; every form gives the baseline's bits.
void HybridFilter(const GranuleInfo& gi, double* values, double (*overlap)[18], double (*rows)[32]);
void HybridFilterBaseline(const GranuleInfo& gi, double* values, double (*overlap)[18],
                          double (*rows)[32]);

}  // namespace audio
