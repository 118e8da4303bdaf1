// Huffman decoding and requantisation of one granule and channel of Layer III.
#pragma once

#include "core/Types.h"
#include "decoder/Layer3SideInfo.h"

namespace audio {

class BitReservoir;
struct Layer3Tables;

// Decodes the spectrum from the reservoir into 576 requantised values (short
// blocks in coded order: per band, line by line, the three windows
// interleaved) and sets maxBand, maxBandLong and maxSubband of `gi`.
// `scaleFactorBits` is what the scale factors took of part2_3_length.
// False when the data cannot be what an encoder wrote: scale factors or big
// values that need more bits than part2_3_length gives (damage in the main
// data, which would decode as noise). A last count1 code that runs past it is
// taken as zeros, as some encoders write it.
bool DecodeLayer3Spectrum(BitReservoir& reservoir, const Layer3Tables& tables, int sampleRateIndex,
                          const u8* store, u32 scaleFactorBits, GranuleInfo* gi, double* values);

}  // namespace audio
