#include "decoder/Layer3Spectrum.h"

#include <cstddef>
#include <cstring>

#include "decoder/BitReservoir.h"
#include "decoder/Layer3Tables.h"

namespace audio {
namespace {

constexpr u8 kPretab[kLongBands] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
constexpr u8 kNoPretab[kLongBands] = {};
// The longest pair: a 19-bit code, two values of 13 linbits and their signs.
constexpr int kMaxPairBits = 19 + 2 * (13 + 1);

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

// The next bits of the reservoir held in a register, reloaded only when the
// next step may need more exact bits than are left in it.
class BitWindow {
 public:
  explicit BitWindow(const BitReservoir& reservoir) : reservoir_(reservoir) {
    Load(reservoir.Position());
  }

  // The next bits, first bit highest, of which at least `n` (up to 57) are
  // exact.
  u64 Peek(int n) {
    if (exact_ < n) Load(Position());
    return bits_;
  }
  // Takes `n` bits of the exact ones.
  void Skip(int n) {
    bits_ <<= n;
    exact_ -= n;
  }
  i32 Position() const { return loadedAt_ + kExact - exact_; }

 private:
  static constexpr int kExact = 57;

  void Load(i32 position) {
    bits_ = reservoir_.Peek64At(static_cast<u32>(position));
    loadedAt_ = position;
    exact_ = kExact;
  }

  const BitReservoir& reservoir_;
  u64 bits_ = 0;
  i32 loadedAt_ = 0;
  int exact_ = 0;
};

// Decodes `n` big-value pairs of one band into `out`, `kStep` lines apart
// (1 in a long band, 3 in a window of a short one); true when any of them is
// nonzero.
template <int kStep>
bool DecodePairs(BitWindow& bits, const Layer3Tables& tables, u32 table, double* out, u32 n,
                 double factor) {
  constexpr std::ptrdiff_t step = kStep;
  const HuffmanPairEntry* entries = tables.pairs[table];
  // Negating a product is exact, so the signed table gives the bits that
  // negating the product would; a zero stays +0.
  const double* signedPower = tables.signedPower + 15;
  int nonzero = 0;
  for (; n > 0; --n, out += 2 * step) {
    // Most pairs are short enough for the first table, signs and all.
    const HuffmanPairEntry& pair = entries[bits.Peek(kPairPeekBits) >> (64 - kPairPeekBits)];
    if (pair.length != 0) {
      out[0] = signedPower[pair.x] * factor;
      out[step] = signedPower[pair.y] * factor;
      nonzero |= pair.x | pair.y;
      bits.Skip(pair.length);
      continue;
    }
    // The others take one look for the code, the linbits and both signs.
    const u64 window = bits.Peek(kMaxPairBits);
    int used = 0;
    const u32 xy = DecodeCode(window, tables.nodes, tables.bigValue[table], &used);
    const int linbits = tables.linbits[table];
    u32 m[2] = {xy >> 4, xy & 15};
    for (int v = 0; v < 2; ++v) {
      if (m[v] == 0) continue;
      if (m[v] == 15 && linbits > 0) {
        m[v] += static_cast<u32>((window << used) >> (64 - linbits));
        used += linbits;
      }
      const bool negative = ((window << used) >> 63) != 0;
      ++used;
      const double value = tables.power[m[v]] * factor;
      out[v * step] = negative ? -value : value;
      nonzero = 1;
    }
    bits.Skip(used);
  }
  return nonzero != 0;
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

  // Big values: pairs (x, y), a magnitude 15 extended by linbits, each
  // nonzero magnitude followed by its sign. The budget is checked once, after
  // them.
  BitWindow bits(reservoir);
  const i32 end = bits.Position() + budget;
  bool mapExhausted = false;
  const int regions = shortBlocks ? 2 : 3;
  for (int r = 0; r < regions && !mapExhausted; ++r) {
    const u32 table = gi.tableSelect[r] & 31;
    const bool coded = tables.bigValue[table].nodes != nullptr;
    u32 pairs = regionPairs[r];
    while (pairs > 0) {
      if (cursor.pairsLeft == 0 && !cursor.Next()) {
        mapExhausted = true;
        break;
      }
      const u32 n = pairs < cursor.pairsLeft ? pairs : cursor.pairsLeft;
      pairs -= n;
      cursor.pairsLeft -= n;
      // A table without codes gives zeros and takes no bits.
      if (coded) {
        double* out = values + cursor.line;
        const bool nonzero = cursor.step == 1
                                 ? DecodePairs<1>(bits, tables, table, out, n, cursor.factor)
                                 : DecodePairs<3>(bits, tables, table, out, n, cursor.factor);
        if (nonzero) last[cursor.window] = cursor.band;
      }
      cursor.line += 2 * n * cursor.step;
    }
  }

  if (bits.Position() > end) return false;

  // Count1 part: quadruples of magnitudes 0 or 1, while the budget lasts.
  int quadruples = static_cast<int>((288 - bv) / 2);
  const HuffmanQuadEntry* quads = tables.quads[gi.count1TableSelect & 1];
  while (quadruples > 0 && bits.Position() < end && !mapExhausted) {
    const HuffmanQuadEntry& quad = quads[bits.Peek(kQuadPeekBits) >> (64 - kQuadPeekBits)];
    --quadruples;
    if (bits.Position() + quad.length <= end) {
      bits.Skip(quad.length);
      if (cursor.pairsLeft >= 2) {
        // The whole quadruple in the current band.
        cursor.pairsLeft -= 2;
        if (quad.nonzero) {
          last[cursor.window] = cursor.band;
          double* out = values + cursor.line;
          const std::ptrdiff_t step = cursor.step;
          for (int k = 0; k < 4; ++k) out[k * step] = quad.value[k] * cursor.factor;
        }
        cursor.line += 4 * cursor.step;
        continue;
      }
      for (int half = 0; half < 4; half += 2) {
        if (cursor.pairsLeft == 0 && !cursor.Next()) {
          mapExhausted = true;
          break;
        }
        --cursor.pairsLeft;
        const int a = quad.value[half];
        const int b = quad.value[half + 1];
        if ((a | b) != 0) {
          last[cursor.window] = cursor.band;
          values[cursor.line] = a * cursor.factor;
          values[cursor.line + cursor.step] = b * cursor.factor;
        }
        cursor.line += 2 * cursor.step;
      }
      continue;
    }
    // The last quadruple runs past part2_3_length: what is left of its code
    // reads as zeros, its signs as far as they go.
    i32 left = end - bits.Position();
    int length = quad.codeLength;
    u32 flags = 0;
    for (int k = 0; k < 4; ++k) flags |= quad.value[k] != 0 ? 8u >> k : 0u;
    if (length > left) {
      length = left;
      flags = 0;
    }
    bits.Skip(length);
    left -= length;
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
        if (left <= 0) break;
        --left;
        const bool negative = (bits.Peek(1) >> 63) != 0;
        bits.Skip(1);
        values[cursor.line] = negative ? -cursor.factor : cursor.factor;
      }
      cursor.line += cursor.step;
    }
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

  // The bits of part2_3_length that the count1 codes left are stuffing.
  reservoir.Skip(static_cast<u32>(end) - reservoir.Position());
  return true;
}

}  // namespace audio
