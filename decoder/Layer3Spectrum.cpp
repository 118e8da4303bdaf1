#include "decoder/Layer3Spectrum.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Decodes `n` big-value pairs into `out` as signed magnitudes^(4/3), not
// yet scaled: the scale factors are applied band by band afterwards.
void DecodePairs(BitWindow& bits, const Layer3Tables& tables, u32 table, double* out, u32 n) {
  const HuffmanPairEntry* entries = tables.pairs[table];
  const double* signedPower = tables.signedPower + 15;
  for (; n > 0; --n, out += 2) {
    // Most pairs are short enough for the first table, signs and all.
    const HuffmanPairEntry& pair = entries[bits.Peek(kPairPeekBits) >> (64 - kPairPeekBits)];
    if (pair.length != 0) {
      out[0] = signedPower[pair.x];
      out[1] = signedPower[pair.y];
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
      if (m[v] == 0) {
        out[v] = 0.0;
        continue;
      }
      if (m[v] == 15 && linbits > 0) {
        m[v] += static_cast<u32>((window << used) >> (64 - linbits));
        used += linbits;
      }
      // The sign bit goes straight onto the magnitude: these signs follow
      // no pattern a branch could learn. Negating before or after the
      // scaling gives the same bits.
      u64 value;
      std::memcpy(&value, &tables.power[m[v]], sizeof(value));
      value |= (window << used) & (u64{1} << 63);
      ++used;
      std::memcpy(&out[v], &value, sizeof(value));
    }
    bits.Skip(used);
  }
}

// The step of the gain table of one band: its scale factor (with the
// pre-emphasis of a long band) and the global or window gain.
inline double BandFactor(const double* gainTable, int scale, int shift, i32 gain) {
  // Scale factors are at most 5 bits wide, so the index stays inside the
  // table; the clamp keeps it there whatever the store holds.
  i32 index = 256 + (scale << shift) + gain;
  if (index < 0) index = 0;
  if (index >= kGainTableSize) index = kGainTableSize - 1;
  return gainTable[index];
}

// Multiplies `n` values by `factor` from `in` into `out`, `step` lines apart
// there; true when any of them is nonzero (an unscaled zero is always +0).
template <int kStep>
bool ScaleBand(const double* in, double* out, u32 n, double factor) {
  u64 any = 0;
  for (u32 i = 0; i < n; ++i) {
    const double v = in[i];
    u64 bits;
    std::memcpy(&bits, &v, sizeof(bits));
    any |= bits;
    out[i * kStep] = v * factor;
  }
  return any != 0;
}

#if defined(__SSE2__)
// Bands hold an even number of lines, and the decoded part ends on a pair.
template <>
bool ScaleBand<1>(const double* in, double* out, u32 n, double factor) {
  const __m128d f = _mm_set1_pd(factor);
  __m128i any = _mm_setzero_si128();
  for (const double* const stop = in + n; in < stop; in += 2, out += 2) {
    const __m128d v = _mm_loadu_pd(in);
    any = _mm_or_si128(any, _mm_castpd_si128(v));
    _mm_storeu_pd(out, _mm_mul_pd(v, f));
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xffff;
}
#endif

}  // namespace

bool DecodeLayer3Spectrum(BitReservoir& reservoir, const Layer3Tables& tables, int sampleRateIndex,
                          const u8* store, u32 scaleFactorBits, GranuleInfo* granuleInfo,
                          double* values) {
  GranuleInfo& gi = *granuleInfo;
  const BandLayout& bands = tables.bands[sampleRateIndex];
  const BandMaps& maps = tables.maps[sampleRateIndex];

  // The side information never gives more than 288 pairs.
  const u32 bv = gi.bigValues < 288 ? gi.bigValues : 288;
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

  // The values are first decoded unscaled in the coded order. Long blocks
  // code their lines in order, so they are decoded and scaled in place;
  // short blocks are decoded aside and scattered into their windows.
  const bool shortBlocks = gi.blockType == 2;
  double aside[kGranuleLines];
  double* coded = shortBlocks ? aside : values;

  // Big values: pairs (x, y), a magnitude 15 extended by linbits, each
  // nonzero magnitude followed by its sign. The budget is checked once, after
  // them.
  BitWindow bits(reservoir);
  const i32 end = bits.Position() + budget;
  u32 decoded = 0;
  for (int r = 0; r < 3; ++r) {
    const u32 table = gi.tableSelect[r] & 31;
    const u32 pairs = regionPairs[r];
    if (pairs == 0) continue;
    // A table without codes gives zeros and takes no bits.
    if (tables.bigValue[table].nodes != nullptr) {
      DecodePairs(bits, tables, table, coded + decoded, pairs);
    } else {
      std::memset(coded + decoded, 0, sizeof(double) * 2 * pairs);
    }
    decoded += 2 * pairs;
  }
  if (bits.Position() > end) return false;

  // Count1 part: quadruples of magnitudes 0 or 1, while the budget lasts.
  // Two pairs fewer than those left for it, so never past the last line.
  u32 quadruples = (288 - bv) / 2;
  const HuffmanQuadEntry* quads = tables.quads[gi.count1TableSelect & 1];
  i32 left = end - bits.Position();
  // While the longest quadruple fits, none needs a look at the budget.
  for (; quadruples > 0 && left >= kQuadPeekBits; --quadruples, decoded += 4) {
    const HuffmanQuadEntry& quad = quads[bits.Peek(kQuadPeekBits) >> (64 - kQuadPeekBits)];
    bits.Skip(quad.length);
    left -= quad.length;
    std::memcpy(coded + decoded, tables.quadValues[quad.tuple], 4 * sizeof(double));
  }
  // A value counted as nonzero although its sign was cut off, or -1.
  i32 unsignedAt = -1;
  for (; quadruples > 0 && left > 0; --quadruples, decoded += 4) {
    const HuffmanQuadEntry& quad = quads[bits.Peek(kQuadPeekBits) >> (64 - kQuadPeekBits)];
    if (quad.length <= left) {
      bits.Skip(quad.length);
      left -= quad.length;
      std::memcpy(coded + decoded, tables.quadValues[quad.tuple], 4 * sizeof(double));
      continue;
    }
    // The last quadruple runs past part2_3_length: what is left of its code
    // reads as zeros, its signs as far as they go.
    int length = quad.codeLength;
    bool flagged = true;
    if (length > left) {
      length = left;
      flagged = false;
    }
    bits.Skip(length);
    left -= length;
    for (int k = 0; k < 4; ++k) coded[decoded + k] = 0.0;
    for (int k = 0; k < 4 && flagged; ++k) {
      if (quad.value[k] == 0) continue;
      if (left <= 0) {
        unsignedAt = static_cast<i32>(decoded) + k;
        break;
      }
      --left;
      const bool negative = (bits.Peek(1) >> 63) != 0;
      bits.Skip(1);
      coded[decoded + k] = negative ? -1.0 : 1.0;
    }
    decoded += 4;
    break;
  }

  // Requantisation, band by band; the band of the last nonzero value per
  // short window (0-2) and long (3).
  const int shift = static_cast<int>(gi.scalefacScale) + 1;
  int last[4] = {-1, -1, -1, -1};
  if (!shortBlocks) {
    const u8* pretab = gi.preflag != 0 ? kPretab : kNoPretab;
    for (int b = 0; b < kLongBands && bands.longStart[b] < decoded; ++b) {
      const u32 first = bands.longStart[b];
      const u32 stop = bands.longStart[b + 1] < decoded ? bands.longStart[b + 1] : decoded;
      const double factor = BandFactor(tables.gain, store[b] + pretab[b], shift, gi.gain);
      const bool nonzero = ScaleBand<1>(values + first, values + first, stop - first, factor);
      const bool unsignedHere =
          unsignedAt >= static_cast<i32>(first) && unsignedAt < static_cast<i32>(stop);
      if (nonzero || unsignedHere) last[3] = b;
    }
    std::memset(values + decoded, 0, sizeof(double) * (kGranuleLines - decoded));
  } else {
    std::memset(values, 0, sizeof(double) * kGranuleLines);
    const BandMapEntry* map = gi.mixedBlock ? maps.mixedMap : maps.shortMap;
    const int mapCount = gi.mixedBlock ? maps.mixedCount : 3 * kShortBands;
    // Only long bands take the pre-emphasis, including the long part of a
    // mixed block.
    const u8* pretab = gi.preflag != 0 ? kPretab : kNoPretab;
    if (gi.mixedBlock) last[0] = last[1] = last[2] = 2;
    u32 first = 0;
    for (int i = 0; i < mapCount && first < decoded; ++i) {
      const BandMapEntry& e = map[i];
      const u32 stop = first + 2u * e.pairs < decoded ? first + 2u * e.pairs : decoded;
      const bool isLong = e.window == 3;
      const i32 gain = isLong ? gi.gain : gi.windowGain[e.window];
      const int scale = store[i] + (isLong ? pretab[e.band] : 0);
      const double factor = BandFactor(tables.gain, scale, shift, gain);
      double* out = values + e.firstLine;
      const bool nonzero = isLong ? ScaleBand<1>(coded + first, out, stop - first, factor)
                                  : ScaleBand<3>(coded + first, out, stop - first, factor);
      const bool unsignedHere =
          unsignedAt >= static_cast<i32>(first) && unsignedAt < static_cast<i32>(stop);
      if (nonzero || unsignedHere) last[e.window] = e.band;
      first += 2u * e.pairs;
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
