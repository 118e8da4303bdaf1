#include "decoder/Layer3Spectrum.h"

#include <cstring>
#include <initializer_list>

#include "decoder/BitReservoir.h"
#include "decoder/Layer3Tables.h"

namespace audio {
namespace {

constexpr u8 kPretab[kLongBands] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
constexpr u8 kNoPretab[kLongBands] = {};

// Decodes one code of `lookup`: returns its value and sets `length`.
inline u32 DecodeCode(const BitReservoir& reservoir, const HuffmanNode* pool,
                      const HuffmanLookup& lookup, int* length) {
  const u32 window = reservoir.Peek32();
  HuffmanNode node = lookup.nodes[window >> (32 - lookup.rootWidth)];
  while (node.width != 0) {
    node = pool[node.value + ((window << node.length) >> (32 - node.width))];
  }
  *length = node.length;
  return node.value;
}

// Walks the spectrum in coded order, one scale-factor band (window) at a
// time, and writes requantised values.
class SpectrumWriter {
 public:
  SpectrumWriter(const BandMapEntry* map, int mapCount, const u8* store, const u8* pretab,
                 const GranuleInfo& gi, const Layer3Tables& tables, double* values)
      : map_(map),
        mapCount_(mapCount),
        store_(store),
        pretab_(pretab),
        gi_(gi),
        tables_(tables),
        values_(values),
        shift_(static_cast<int>(gi.scalefacScale) + 1) {}

  // Takes the next band when the current one is used up; false when the map
  // has no band left (the values then have nowhere to go).
  bool NeedBand() {
    if (run_ > 0) return true;
    if (next_ >= mapCount_) return false;
    const BandMapEntry& e = map_[next_];
    run_ = e.pairs;
    position_ = e.firstLine;
    window_ = e.window;
    band_ = e.band;
    const i32 gain = window_ == 3 ? gi_.gain : gi_.windowGain[window_];
    const int scale = store_[next_] + (window_ == 3 ? pretab_[band_] : 0);
    // Scale factors are at most 5 bits wide, so the index stays inside the
    // table; the clamp keeps it there whatever the store holds.
    i32 index = 256 + (scale << shift_) + gain;
    if (index < 0) index = 0;
    if (index >= kGainTableSize) index = kGainTableSize - 1;
    factor_ = tables_.gain[index];
    step_ = window_ == 3 ? 1 : 3;
    ++next_;
    return true;
  }
  void UsePair() { --run_; }

  // Stores one coded magnitude (already with its linbits) and its sign.
  void Put(u32 magnitude, bool negative) {
    if (magnitude != 0) {
      last_[window_] = band_;
      if (position_ < kGranuleLines) {
        const double v = tables_.power[magnitude] * factor_;
        values_[position_] = negative ? -v : v;
      }
    }
    position_ += step_;
  }
  void Skip() { position_ += step_; }
  void MarkNonzero() { last_[window_] = band_; }
  void PutUnit(bool negative) {
    if (position_ < kGranuleLines) values_[position_] = negative ? -factor_ : factor_;
    position_ += step_;
  }

  // Last band (per window 0-2, and 3 for long bands) holding a nonzero value.
  int last_[4] = {-1, -1, -1, -1};

 private:
  const BandMapEntry* map_;
  int mapCount_;
  const u8* store_;
  const u8* pretab_;
  const GranuleInfo& gi_;
  const Layer3Tables& tables_;
  double* values_;
  int shift_;
  int next_ = 0;
  int run_ = 0;
  u32 position_ = 0;
  int window_ = 3;
  int band_ = 0;
  int step_ = 1;
  double factor_ = 0.0;
};

}  // namespace

void DecodeLayer3Spectrum(BitReservoir& reservoir, const Layer3Tables& tables, int sampleRateIndex,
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
  int quadruples = static_cast<int>((288 - bv) / 2);
  i32 budget = static_cast<i32>(gi.part2_3_length) - static_cast<i32>(scaleFactorBits);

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
  SpectrumWriter out(map, mapCount, store, pretab, gi, tables, values);
  if (shortBlocks && gi.mixedBlock) {
    out.last_[0] = out.last_[1] = out.last_[2] = 2;
  }

  // Big values: pairs (x, y), each magnitude 15 extended by linbits.
  const int regions = shortBlocks ? 2 : 3;
  for (int r = 0; r < regions; ++r) {
    const u32 table = gi.tableSelect[r] & 31;
    const HuffmanLookup& lookup = tables.bigValue[table];
    const int linbits = tables.linbits[table];
    for (u32 p = 0; p < regionPairs[r]; ++p) {
      if (!out.NeedBand()) break;
      u32 x = 0;
      u32 y = 0;
      if (lookup.nodes != nullptr) {
        int length = 0;
        const u32 xy = DecodeCode(reservoir, tables.nodes, lookup, &length);
        reservoir.Skip(static_cast<u32>(length));
        budget -= length;
        x = xy >> 4;
        y = xy & 15;
      }
      for (u32 m : {x, y}) {
        if (m == 0) {
          out.Skip();
          continue;
        }
        if (m == 15 && linbits > 0) {
          m += reservoir.Bits(linbits);
          budget -= linbits;
        }
        const bool negative = reservoir.Bits(1) != 0;
        budget -= 1;
        out.Put(m, negative);
      }
      out.UsePair();
    }
  }

  // Count1 part: quadruples of magnitudes 0 or 1, as long as the budget lasts.
  const HuffmanLookup& count1 = tables.count1[gi.count1TableSelect & 1];
  while (quadruples > 0 && budget > 0) {
    int length = 0;
    u32 flags = DecodeCode(reservoir, tables.nodes, count1, &length);
    if (length > budget) {
      // The code runs past part2_3_length: what is left of it decodes as zeros.
      reservoir.Skip(static_cast<u32>(budget));
      budget = 0;
      flags = 0;
    } else {
      reservoir.Skip(static_cast<u32>(length));
      budget -= length;
    }
    bool stop = false;
    for (int k = 0; k < 4 && !stop; ++k) {
      if (k == 0 || k == 2) {
        if (!out.NeedBand()) {
          stop = true;
          quadruples = 0;
          break;
        }
        out.UsePair();
      }
      if ((flags & (8u >> k)) == 0) {
        out.Skip();
        continue;
      }
      out.MarkNonzero();
      if (budget <= 0) {
        stop = true;
        break;
      }
      budget -= 1;
      out.PutUnit(reservoir.Bits(1) != 0);
    }
    --quadruples;
  }

  if (shortBlocks) {
    int r = 0;
    for (int w = 0; w < 3; ++w) {
      gi.maxBand[w] = out.last_[w] + 1;
      if (gi.maxBand[w] > r) r = gi.maxBand[w];
    }
    gi.maxBandLong = out.last_[3] + 1;
    const int maxb = r != 0 ? (bands.shortStart[r] - 1) / 18 + 1
                            : (bands.longStart[gi.maxBandLong] + 7) / 18 + 1;
    gi.maxSubband = maxb < 32 ? maxb : 32;
  } else {
    gi.maxBandLong = out.last_[3] + 1;
    for (int w = 0; w < 3; ++w) gi.maxBand[w] = 0;
    const int maxb = (bands.longStart[gi.maxBandLong] + 7) / 18 + 1;
    gi.maxSubband = maxb < 32 ? maxb : 32;
  }

  if (budget > 0) reservoir.Skip(static_cast<u32>(budget));
}

}  // namespace audio
