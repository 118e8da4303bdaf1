#include "decoder/Layer3Tables.h"

#include <cmath>
#include <cstring>

#include "decoder/Layer3HuffmanCodes.h"

namespace audio {
namespace {

struct RateWidths {
  u16 longWidth[kLongBands];
  u16 shortWidth[kShortBands];
};

// By sample-rate index: 44100, 48000, 32000, 22050, 24000, 16000, 11025,
// 12000, 8000 Hz.
constexpr RateWidths kWidths[9] = {
    {{4, 4, 4, 4, 4, 4, 6, 6, 8, 8, 10, 12, 16, 20, 24, 28, 34, 42, 50, 54, 76, 158},
     {4, 4, 4, 4, 6, 8, 10, 12, 14, 18, 22, 30, 56}},
    {{4, 4, 4, 4, 4, 4, 6, 6, 6, 8, 10, 12, 16, 18, 22, 28, 34, 40, 46, 54, 54, 192},
     {4, 4, 4, 4, 6, 6, 10, 12, 14, 16, 20, 26, 66}},
    {{4, 4, 4, 4, 4, 4, 6, 6, 8, 10, 12, 16, 20, 24, 30, 38, 46, 56, 68, 84, 102, 26},
     {4, 4, 4, 4, 6, 8, 12, 16, 20, 26, 34, 42, 12}},
    {{6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
     {4, 4, 4, 6, 6, 8, 10, 14, 18, 26, 32, 42, 18}},
    {{6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 18, 22, 26, 32, 38, 46, 54, 62, 70, 76, 36},
     {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 32, 44, 12}},
    {{6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
     {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 30, 40, 18}},
    {{6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
     {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 30, 40, 18}},
    {{6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
     {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 30, 40, 18}},
    {{12, 12, 12, 12, 12, 12, 16, 20, 24, 28, 32, 40, 48, 56, 64, 76, 90, 2, 2, 2, 2, 2},
     {8, 8, 8, 12, 16, 20, 24, 28, 36, 2, 2, 2, 26}},
};

constexpr u8 kLinbits[32] = {0, 0, 0, 0, 0, 0, 0,  0,  0, 0, 0, 0, 0, 0, 0,  0,
                             1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};

void BuildBands(int rate, BandLayout* layout, BandMaps* maps) {
  const RateWidths& w = kWidths[rate];
  std::memcpy(layout->longWidth, w.longWidth, sizeof(w.longWidth));
  std::memcpy(layout->shortWidth, w.shortWidth, sizeof(w.shortWidth));
  layout->longStart[0] = 0;
  for (int b = 0; b < kLongBands; ++b) {
    layout->longStart[b + 1] = static_cast<u16>(layout->longStart[b] + w.longWidth[b]);
  }
  layout->shortStart[0] = 0;
  for (int b = 0; b < kShortBands; ++b) {
    layout->shortStart[b + 1] = static_cast<u16>(layout->shortStart[b] + 3 * w.shortWidth[b]);
  }

  for (int b = 0; b < kLongBands; ++b) {
    maps->longMap[b] = {static_cast<u16>(w.longWidth[b] / 2), layout->longStart[b], 3,
                        static_cast<u8>(b)};
  }
  for (int b = 0; b < kShortBands; ++b) {
    for (int win = 0; win < 3; ++win) {
      maps->shortMap[3 * b + win] = {static_cast<u16>(w.shortWidth[b] / 2),
                                     static_cast<u16>(layout->shortStart[b] + win),
                                     static_cast<u8>(win), static_cast<u8>(b)};
    }
  }

  // A mixed block codes the long bands below line 36 (the two lowest
  // subbands, which it transforms with long windows), then the short bands
  // from band 3 on. That is eight long bands at the MPEG-1 rates and six at
  // the lower ones, where the scale-factor partitions of a mixed block
  // likewise begin with six long values; at 8000 Hz the six long bands reach
  // line 72, where short band 3 begins.
  const int mixedLongBands = rate < 3 ? 8 : 6;
  int n = 0;
  for (int b = 0; b < mixedLongBands; ++b) maps->mixedMap[n++] = maps->longMap[b];
  u32 start = layout->longStart[mixedLongBands];
  for (int b = 3; b < kShortBands; ++b) {
    for (int win = 0; win < 3; ++win) {
      maps->mixedMap[n++] = {static_cast<u16>(w.shortWidth[b] / 2), static_cast<u16>(start + win),
                             static_cast<u8>(win), static_cast<u8>(b)};
    }
    start += 3u * w.shortWidth[b];
  }
  maps->mixedCount = n;
  maps->mixedLongBands = mixedLongBands;
}

bool HasPrefix(const HuffmanCode& code, u32 prefix, int prefixLength) {
  return code.length > prefixLength && (code.bits >> (code.length - prefixLength)) == prefix;
}

// Index width of the (sub)table for the codes that begin with `prefix`: enough
// for the longest of them, at most 8 bits per level.
int LevelWidth(const HuffmanCodeList& list, u32 prefix, int prefixLength) {
  int longest = prefixLength;
  for (int i = 0; i < list.count; ++i) {
    const HuffmanCode& c = list.codes[i];
    if (HasPrefix(c, prefix, prefixLength) && c.length > longest) longest = c.length;
  }
  const int width = longest - prefixLength;
  return width < 8 ? width : 8;
}

// Builds the level for the codes that begin with `prefix` into the node pool
// and returns the index of its first node, or -1 when the pool is too small.
int BuildLevel(const HuffmanCodeList& list, u32 prefix, int prefixLength, Layer3Tables* tables) {
  const int width = LevelWidth(list, prefix, prefixLength);
  const int size = 1 << width;
  const int first = tables->nodeCount;
  if (first + size > kHuffmanNodeCapacity) return -1;
  tables->nodeCount += size;
  HuffmanNode* level = tables->nodes + first;
  for (int i = 0; i < size; ++i) level[i] = {0, 0, 0};

  const int consumed = prefixLength + width;
  for (int i = 0; i < list.count; ++i) {
    const HuffmanCode& c = list.codes[i];
    if (!HasPrefix(c, prefix, prefixLength)) continue;
    const int rest = c.length - prefixLength;
    const u32 restBits = c.bits & ((1u << rest) - 1);
    if (rest <= width) {
      // A short code fills every entry whose leading bits are the code.
      const u32 base = restBits << (width - rest);
      for (u32 k = 0; k < (1u << (width - rest)); ++k) {
        level[base + k] = {c.value, c.length, 0};
      }
      continue;
    }
    const u32 index = restBits >> (rest - width);
    if (level[index].width != 0) continue;  // that subtable is already built
    const u32 subPrefix = (prefix << width) | index;
    const int sub = BuildLevel(list, subPrefix, consumed, tables);
    if (sub < 0) return -1;
    // `level` may not move: the pool is a fixed array.
    level[index] = {static_cast<u16>(sub), static_cast<u8>(consumed),
                    static_cast<u8>(LevelWidth(list, subPrefix, consumed))};
  }
  return first;
}

HuffmanLookup MakeLookup(const HuffmanCodeList& list, Layer3Tables* tables) {
  if (list.codes == nullptr) return {nullptr, 0};
  const int first = BuildLevel(list, 0, 0, tables);
  if (first < 0) return {nullptr, 0};
  return {tables->nodes + first, LevelWidth(list, 0, 0)};
}

// The bits of the codes' signs: one per nonzero value, in the order of the
// values.
int SignCount(int a, int b) {
  return (a != 0) + (b != 0);
}

// Fills entries [index, index + 2^free) with `entry`: every continuation of
// the bits already fixed.
template <typename Entry>
void FillRange(Entry* entries, u32 index, int free, const Entry& entry) {
  for (u32 k = 0; k < (1u << free); ++k) entries[index + k] = entry;
}

const HuffmanPairEntry* MakePairTable(const HuffmanCodeList& list, bool escapes,
                                      Layer3Tables* tables) {
  if (list.codes == nullptr || tables->pairTableCount == kPairTableCapacity) return nullptr;
  HuffmanPairEntry* entries = tables->pairEntries[tables->pairTableCount++];
  FillRange(entries, 0, kPairPeekBits, HuffmanPairEntry{0, 0, 0});
  for (int i = 0; i < list.count; ++i) {
    const HuffmanCode& c = list.codes[i];
    const int x = c.value >> 4;
    const int y = c.value & 15;
    // A 15 in a table with linbits is followed by more bits before its sign.
    if (escapes && (x == 15 || y == 15)) continue;
    const int signs = SignCount(x, y);
    const int length = c.length + signs;
    if (length > kPairPeekBits) continue;
    for (u32 s = 0; s < (1u << signs); ++s) {
      // The first sign bit belongs to the first nonzero value.
      const bool xNegative = x != 0 && ((s >> (signs - 1)) & 1) != 0;
      const bool yNegative = y != 0 && (s & 1) != 0;
      const HuffmanPairEntry entry{static_cast<u8>(length),
                                   static_cast<std::int8_t>(xNegative ? -x : x),
                                   static_cast<std::int8_t>(yNegative ? -y : y)};
      const u32 index = ((c.bits << signs) | s) << (kPairPeekBits - length);
      FillRange(entries, index, kPairPeekBits - length, entry);
    }
  }
  return entries;
}

u8 QuadTuple(int v, int w, int x, int y) {
  return static_cast<u8>(27 * (v + 1) + 9 * (w + 1) + 3 * (x + 1) + (y + 1));
}

void MakeQuadTable(const HuffmanCodeList& list, HuffmanQuadEntry* entries) {
  FillRange(entries, 0, kQuadPeekBits, HuffmanQuadEntry{0, 0, {0, 0, 0, 0}, QuadTuple(0, 0, 0, 0)});
  for (int i = 0; i < list.count; ++i) {
    const HuffmanCode& c = list.codes[i];
    int flags[4];
    int signs = 0;
    for (int k = 0; k < 4; ++k) {
      flags[k] = (c.value >> (3 - k)) & 1;
      signs += flags[k];
    }
    const int length = c.length + signs;
    for (u32 s = 0; s < (1u << signs); ++s) {
      HuffmanQuadEntry entry{static_cast<u8>(length), c.length, {0, 0, 0, 0}, 0};
      int signBit = signs;
      for (int k = 0; k < 4; ++k) {
        if (flags[k] == 0) continue;
        --signBit;
        entry.value[k] = static_cast<std::int8_t>(((s >> signBit) & 1) != 0 ? -1 : 1);
      }
      entry.tuple = QuadTuple(entry.value[0], entry.value[1], entry.value[2], entry.value[3]);
      const u32 index = ((c.bits << signs) | s) << (kQuadPeekBits - length);
      FillRange(entries, index, kQuadPeekBits - length, entry);
    }
  }
}

void Build(Layer3Tables* t) {
  for (int i = 0; i < kPowerTableSize; ++i)
    t->power[i] = std::pow(static_cast<double>(i), 4.0 / 3.0);
  for (int i = -15; i <= 15; ++i) t->signedPower[i + 15] = i < 0 ? -t->power[-i] : t->power[i];
  for (int k = 0; k < kGainTableSize; ++k) t->gain[k] = std::pow(2.0, -0.25 * (k - 256 + 210));
  for (int rate = 0; rate < 9; ++rate) BuildBands(rate, &t->bands[rate], &t->maps[rate]);

  t->nodeCount = 0;
  t->pairTableCount = 0;
  const HuffmanLookup* shared[32] = {};
  for (int table = 0; table < 32; ++table) {
    t->linbits[table] = kLinbits[table];
    // Tables 17-23 and 25-31 reuse the lookup of the table whose codes they share.
    const int owner = table >= 24 ? 24 : (table >= 16 ? 16 : table);
    if (owner != table && shared[owner] != nullptr) {
      t->bigValue[table] = *shared[owner];
      t->pairs[table] = t->pairs[owner];
      continue;
    }
    t->bigValue[table] = MakeLookup(kBigValueCodes[table], t);
    t->pairs[table] = MakePairTable(kBigValueCodes[table], kLinbits[table] > 0, t);
    shared[table] = &t->bigValue[table];
  }
  t->count1[0] = MakeLookup(kCount1Codes[0], t);
  t->count1[1] = MakeLookup(kCount1Codes[1], t);
  MakeQuadTable(kCount1Codes[0], t->quads[0]);
  MakeQuadTable(kCount1Codes[1], t->quads[1]);
  for (int i = 0; i < kQuadTupleCount; ++i) {
    for (int k = 0, place = 27; k < 4; ++k, place /= 3)
      t->quadValues[i][k] = static_cast<double>((i / place) % 3 - 1);
  }
}

}  // namespace

const Layer3Tables& GetLayer3Tables() {
  // Static storage, so that building needs no allocation that could fail.
  static Layer3Tables tables;
  // A function-local static is initialised exactly once, and concurrent
  // first callers wait until that initialisation has finished.
  static const bool built = (Build(&tables), true);
  static_cast<void>(built);
  return tables;
}

}  // namespace audio
