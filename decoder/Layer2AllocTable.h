// The Layer II bit-allocation tables: per subband and allocation code, how
// the samples are coded.
#pragma once

#include "core/Types.h"

namespace audio {

struct Layer2AllocEntry {
  // For allocation code 0: steps 0, and `bits` is the width of the subband's
  // allocation field. Otherwise the quantiser's step count, the codeword
  // width, 3 for three separate codewords or 1 for one grouped codeword, and
  // the requantisation class (0 to 16).
  u32 steps;
  u32 bits;
  u32 group;
  u32 quantClass;
};

struct Layer2AllocTable {
  Layer2AllocEntry entry[32][16];
};

constexpr int kLayer2AllocTableCount = 5;

// Which of the five tables a frame uses, from its version, bit rate per
// channel and sample rate.
int ChooseLayer2AllocTable(i32 version, i32 bitrateKbps, i32 channels, i32 sampleRateHz);
// Fills `table` with table `id` (0 to 4); returns its subband limit.
i32 BuildLayer2AllocTable(int id, Layer2AllocTable* table);

// Requantisation constants C and D of class 0 to 16.
extern const double kLayer2QuantC[17];
extern const double kLayer2QuantD[17];

}  // namespace audio
