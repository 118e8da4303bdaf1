#include "decoder/Layer3Spectrum.h"

#include <cstring>

#include "decoder/BitReservoir.h"
#include "decoder/Layer3Tables.h"

namespace audio {
namespace {

constexpr u8 kPretab[kLongBands] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
constexpr u8 kNoPretab[kLongBands] = {};

// Decodes the code at the top of `window`: returns its value and sets
// `length`.
inline u32 DecodeCode(u64 window, const HuffmanNode* pool, const HuffmanLookup& lookup,
                      int* length) {
  HuffmanNode node = lookup.nodes[window >> (64 - lookup.rootWidth)];
  while (node.width != 0) {
    node = pool[node.value + ((window << node.length) >> (64 - node.width))];
  }
  *length = node.length;
  return node.value;
}

// The scale-factor band being filled, in the coded order of the spectrum:
// its lines are consecutive (long band) or 3 apart (one window of a short
// band).
class BandCursor {
 public:
  BandCursor(const BandMapEntry* map, int mapCount, const u8* store, const u8* pretab,
             const GranuleInfo& gi, const double* gain)
      : map_(map),
        mapCount_(mapCount),
        store_(store),
        pretab_(pretab),
        gi_(gi),
        gain_(gain),
        shift_(static_cast<int>(gi.scalefacScale) + 1) {}

  // Moves to the next band; false when the map has none left.
  bool Next() {
    if (next_ >= mapCount_) return false;
    const BandMapEntry& e = map_[next_];
    pairsLeft = e.pairs;
    line = e.firstLine;
    window = e.window;
    band = e.band;
    const bool isLong = window == 3;
    const i32 gain = isLong ? gi_.gain : gi_.windowGain[window];
    const int scale = store_[next_] + (isLong ? pretab_[band] : 0);
    // Scale factors are at most 5 bits wide, so the index stays inside the
    // table; the clamp keeps it there whatever the store holds.
    i32 index = 256 + (scale << shift_) + gain;
    if (index < 0) index = 0;
    if (index >= kGainTableSize) index = kGainTableSize - 1;
    factor = gain_[index];
    step = isLong ? 1 : 3;
    ++next_;
    return true;
  }

  u32 pairsLeft = 0;
  u32 line = 0;
  int window = 3;
  int band = 0;
  u32 step = 1;
  double factor = 0.0;

 private:
  const BandMapEntry* map_;
  int mapCount_;
  const u8* store_;
  const u8* pretab_;
  const GranuleInfo& gi_;
  const double* gain_;
  int shift_;
  int next_ = 0;
};

inline void Store(double* values, u32 line, double v) {
  if (line < kGranuleLines) values[line] = v;
}

}  // namespace

bool DecodeLayer3Spectrum(BitReservoir& reservoir, const Layer3Tables& tables, int sampleRateIndex,
                          const u8* store, u32 scaleFactorBits, GranuleInfo* granuleInfo,
                          double* values) {
  GranuleInfo& gi = *granuleInfo;
  const BandLayout& bands = tables.bands[sampleRateIndex];
  const BandMaps& maps = tables.maps[sampleRateIndex];
  std::memset(values, 0, sizeof(double) * kGranuleLines);

  const u32 bv = gi.bigValues;
  const u32 r1 = gi.region1Start;
  const u32 r2 = gi.region2Start;
  u32 regionPairs[3];
  if (bv <= r1) {
    regionPairs[0] = bv;
    regionPairs[1] = 0;
    regionPairs[2] = 0;
  } else if (bv <= r2) {
    regionPairs[0] = r1;
    regionPairs[1] = bv - r1;
    regionPairs[2] = 0;
  } else {
    regionPairs[0] = r1;
    regionPairs[1] = r2 > r1 ? r2 - r1 : 0;
    regionPairs[2] = bv - r2;
  }
  i32 budget = static_cast<i32>(gi.part2_3_length) - static_cast<i32>(scaleFactorBits);
  if (budget < 0) return false;

  const bool shortBlocks = gi.blockType == 2;
  const BandMapEntry* map = maps.longMap;
  int mapCount = kLongBands;
  if (shortBlocks) {
    map = gi.mixedBlock ? maps.mixedMap : maps.shortMap;
    mapCount = gi.mixedBlock ? maps.mixedCount : 3 * kShortBands;
  }
  // Only long bands take the pre-emphasis, including the long part of a
  // mixed block.
  const u8* pretab = gi.preflag != 0 ? kPretab : kNoPretab;
  BandCursor cursor(map, mapCount, store, pretab, gi, tables.gain);
  // Last band holding a nonzero value, per short window (0-2) and long (3).
  int last[4] = {-1, -1, -1, -1};
  if (shortBlocks && gi.mixedBlock) last[0] = last[1] = last[2] = 2;
  const double* power = tables.power;

  // Big values: pairs (x, y), a magnitude 15 extended by linbits, each
  // nonzero magnitude followed by its sign. The budget is checked once, after
  // them.
  bool mapExhausted = false;
  const int regions = shortBlocks ? 2 : 3;
  for (int r = 0; r < regions && !mapExhausted; ++r) {
    const u32 table = gi.tableSelect[r] & 31;
    const HuffmanLookup& lookup = tables.bigValue[table];
    const int linbits = tables.linbits[table];
    u32 pairs = regionPairs[r];
    while (pairs > 0) {
      if (cursor.pairsLeft == 0 && !cursor.Next()) {
        mapExhausted = true;
        break;
      }
      const u32 n = pairs < cursor.pairsLeft ? pairs : cursor.pairsLeft;
      pairs -= n;
      cursor.pairsLeft -= n;
      u32 line = cursor.line;
      const u32 step = cursor.step;
      if (lookup.nodes == nullptr) {
        cursor.line += 2 * n * step;  // a table without codes: zeros, no bits
        continue;
      }
      const double factor = cursor.factor;
      bool nonzero = false;
      for (u32 k = 0; k < n; ++k) {
        // One look at the reservoir serves the code, the linbits and the
        // signs of both values: at most 19 + 2 * (13 + 1) bits.
        const u64 window = reservoir.Peek64();
        int used = 0;
        const u32 xy = DecodeCode(window, tables.nodes, lookup, &used);
        u32 m[2] = {xy >> 4, xy & 15};
        for (int v = 0; v < 2; ++v) {
          if (m[v] != 0) {
            if (m[v] == 15 && linbits > 0) {
              m[v] += static_cast<u32>((window << used) >> (64 - linbits));
              used += linbits;
            }
            const bool negative = ((window << used) >> 63) != 0;
            ++used;
            const double value = power[m[v]] * factor;
            Store(values, line, negative ? -value : value);
            nonzero = true;
          }
          line += step;
        }
        reservoir.Skip(static_cast<u32>(used));
        budget -= used;
      }
      cursor.line = line;
      if (nonzero) last[cursor.window] = cursor.band;
    }
  }

  if (budget < 0) return false;

  // Count1 part: quadruples of magnitudes 0 or 1, while the budget lasts.
  const HuffmanLookup& count1 = tables.count1[gi.count1TableSelect & 1];
  int quadruples = static_cast<int>((288 - bv) / 2);
  while (quadruples > 0 && budget > 0 && !mapExhausted) {
    const u64 window = reservoir.Peek64();
    int length = 0;
    u32 flags = DecodeCode(window, tables.nodes, count1, &length);
    if (length > budget) {
      // The code runs past part2_3_length: what is left of it reads as zeros.
      length = budget;
      flags = 0;
    }
    reservoir.Skip(static_cast<u32>(length));
    budget -= length;
    for (int k = 0; k < 4; ++k) {
      if (k == 0 || k == 2) {
        if (cursor.pairsLeft == 0 && !cursor.Next()) {
          mapExhausted = true;
          break;
        }
        --cursor.pairsLeft;
      }
      if ((flags & (8u >> k)) != 0) {
        last[cursor.window] = cursor.band;
        if (budget <= 0) break;
        --budget;
        const bool negative = reservoir.Bits(1) != 0;
        Store(values, cursor.line, negative ? -cursor.factor : cursor.factor);
      }
      cursor.line += cursor.step;
    }
    --quadruples;
  }

  gi.maxBandLong = last[3] + 1;
  int maxb;
  if (shortBlocks) {
    int r = 0;
    for (int w = 0; w < 3; ++w) {
      gi.maxBand[w] = last[w] + 1;
      if (gi.maxBand[w] > r) r = gi.maxBand[w];
    }
    maxb = r != 0 ? (bands.shortStart[r] - 1) / 18 + 1
                  : (bands.longStart[gi.maxBandLong] + 7) / 18 + 1;
  } else {
    for (int& band : gi.maxBand) band = 0;
    maxb = (bands.longStart[gi.maxBandLong] + 7) / 18 + 1;
  }
  gi.maxSubband = maxb < 32 ? maxb : 32;

  if (budget > 0) reservoir.Skip(static_cast<u32>(budget));
  return true;
}

}  // namespace audio
