// The Layer III Huffman codes of the standard as lists of (value, length,
// bits); the decoder turns them into lookup tables on first use.
#pragma once

#include "core/Types.h"

namespace audio {

struct HuffmanCode {
  // Big-value tables: x * 16 + y. Count1 tables: the flags v, w, x, y as
  // bits 3 to 0.
  u16 value;
  u8 length;
  u32 bits;  // the code, right-aligned
};

struct HuffmanCodeList {
  const HuffmanCode* codes;  // null for tables 0, 4 and 14, which hold no codes
  int count;
};

constexpr int kHuffmanTableCount = 32;

// Indexed by table number; tables 17-23 share the codes of 16, 25-31 those of 24.
extern const HuffmanCodeList kBigValueCodes[kHuffmanTableCount];
// Count1 tables A and B.
extern const HuffmanCodeList kCount1Codes[2];

}  // namespace audio
