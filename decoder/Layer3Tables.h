// Constant tables of Layer III decoding, built once per process on first use
// and shared read-only by every decoder.
#pragma once

#include <cstdint>

#include "core/Types.h"

namespace audio {

constexpr int kLongBands = 22;
constexpr int kShortBands = 13;
constexpr int kGranuleLines = 576;

// Scale-factor band boundaries of one sample rate, in spectral lines.
struct BandLayout {
  u16 longWidth[kLongBands];
  u16 shortWidth[kShortBands];      // lines of one window
  u16 longStart[kLongBands + 1];    // longStart[22] = 576
  u16 shortStart[kShortBands + 1];  // three windows counted together
};

// One scale-factor band (one window of it, for short bands) in the order the
// Huffman data codes the spectrum.
struct BandMapEntry {
  u16 pairs;  // lines / 2
  u16 firstLine;
  u8 window;  // 0-2 short window (lines 3 apart), 3 long band (consecutive)
  u8 band;
};

struct BandMaps {
  BandMapEntry longMap[kLongBands];
  BandMapEntry shortMap[3 * kShortBands];
  BandMapEntry mixedMap[kLongBands + 3 * kShortBands];
  int mixedCount;
  // Long bands that a mixed block codes before its short bands.
  int mixedLongBands;
};

// A lookup-table form of one Huffman code: index the root by the next
// rootWidth bits; a node with width 0 is a leaf whose code is `length` bits
// long, otherwise it names the subtable at `value` indexed by the next
// `width` bits after the first `length` bits.
struct HuffmanNode {
  u16 value;
  u8 length;
  u8 width;
};

struct HuffmanLookup {
  const HuffmanNode* nodes;  // null: the table codes only zeros and takes no bits
  int rootWidth;
};

// The first look at big-value data: indexed by the next kPairPeekBits bits,
// a pair whose code and sign bits all fit in them, decoded with its signs.
// Length 0 marks the codes that do not fit and the values that take linbits:
// the HuffmanLookup decodes those.
constexpr int kPairPeekBits = 10;

struct HuffmanPairEntry {
  u8 length;  // code and sign bits
  std::int8_t x;
  std::int8_t y;
};

// The tables with codes of their own: 1 to 15 but 4 and 14, 16 and 24.
constexpr int kPairTableCapacity = 15;

// Count1 codes are at most 6 bits and carry at most 4 signs, so the next 10
// bits always hold a whole quadruple.
constexpr int kQuadPeekBits = 10;

struct HuffmanQuadEntry {
  u8 length;             // code and sign bits
  u8 codeLength;         // the code alone
  std::int8_t value[4];  // v, w, x, y: -1, 0 or 1
  u8 tuple;              // the row of quadValues that holds them
};

// Every quadruple of -1, 0 and 1, the first value counting 27.
constexpr int kQuadTupleCount = 81;

constexpr int kPowerTableSize = 8207;  // 15 + 2^13 - 1 is the largest magnitude
constexpr int kGainTableSize = 439;
constexpr int kHuffmanNodeCapacity = 6144;

struct Layer3Tables {
  double power[kPowerTableSize];  // i^(4/3)
  double signedPower[31];         // sign(i - 15) |i - 15|^(4/3)
  double gain[kGainTableSize];    // 2^(-0.25 (k - 256 + 210))
  BandLayout bands[9];
  BandMaps maps[9];
  HuffmanLookup bigValue[32];
  u8 linbits[32];
  HuffmanLookup count1[2];
  HuffmanNode nodes[kHuffmanNodeCapacity];
  int nodeCount;
  // Null for the tables without codes.
  const HuffmanPairEntry* pairs[32];
  HuffmanPairEntry pairEntries[kPairTableCapacity][1 << kPairPeekBits];
  int pairTableCount;
  HuffmanQuadEntry quads[2][1 << kQuadPeekBits];
  double quadValues[kQuadTupleCount][4];
};

// Builds the tables on the first call; safe when several threads make the
// first call at once.
const Layer3Tables& GetLayer3Tables();

}  // namespace audio
