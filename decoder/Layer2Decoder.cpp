/*
 * Layer2Decoder keeps one built allocation table and rebuilds it only when a frame selects a
 * different id, so SelectAllocTable must run for a frame before Decode reads table_. Decode takes
 * its subband count from header.subbandLimit and its entries from table_, so the two must belong
 * to the same table. It reads allocations, scale-factor selections and scale factors, then twelve
 * groups of three samples per subband, and requantises each group into three slots. With a null
 * frame it consumes the same bits and returns the same status without writing.
 */
#include "decoder/Layer2Decoder.h"

#include <cstring>

namespace audio {
namespace {

constexpr int kSubbands = 32;

}  // namespace

i32 Layer2Decoder::SelectAllocTable(const FrameHeader& header, u32 frameBytes) {
  i32 kbps = header.BitrateKbps();
  // For example 417 bytes at 44100 Hz with 1152 samples gives 417 * 8 * 44100 / 1152 / 1000 = 127
  // kbps after integer division. The u64 products keep the intermediate value from overflowing.
  if (header.bitrateIndex == 0) {
    // Free format: the bit rate that the frame length gives.
    kbps = static_cast<i32>(u64{frameBytes} * 8 * static_cast<u64>(header.SampleRateHz()) /
                            static_cast<u64>(header.SamplesPerFrame()) / 1000);
  }
  const int id =
      ChooseLayer2AllocTable(header.version, kbps, header.channels, header.SampleRateHz());
  // tableId_ starts at -1, so the first call always builds a table.
  if (id != tableId_) {
    tableLimit_ = BuildLayer2AllocTable(id, &table_);
    tableId_ = id;
  }
  return tableLimit_;
}

i32 Layer2Decoder::Decode(BitStreamInput& input, const FrameHeader& header, const ChannelPlan& plan,
                          SubbandFrame* frame) const {
  const int channels = header.channels;
  const int limit = header.subbandLimit;
  const int bound = header.jointBound;
  const double* multipliers = ScaleFactorMultipliers();
  u32 alloc[2][kSubbands] = {};
  u32 selection[2][kSubbands] = {};
  // Preset to 63 so that subbands with no allocation hold a filler index; their samples are never
  // requantised.
  u32 scale[2][3][kSubbands];
  bool damaged = false;
  for (auto& channel : scale) {
    for (auto& part : channel) {
      for (u32& s : part) s = 63;
    }
  }

  for (int sb = 0; sb < limit; ++sb) {
    const int width = static_cast<int>(table_.entry[sb][0].bits);
    if (sb < bound) {
      for (int c = 0; c < channels; ++c) alloc[c][sb] = input.ReadBits(width);
    } else {
      alloc[0][sb] = alloc[1][sb] = input.ReadBits(width);
    }
  }
  if (input.PastEnd()) return kFrameCutShort;
  // An allocation that names no quantiser is damage.
  for (int c = 0; c < channels; ++c) {
    for (int sb = 0; sb < limit; ++sb) {
      // Codes beyond a subband's step list have steps 0 in the built table.
      if (alloc[c][sb] != 0 && table_.entry[sb][alloc[c][sb]].steps == 0) return kDamagedFrame;
    }
  }
  for (int sb = 0; sb < limit; ++sb) {
    // The 2-bit selection is read only for allocated subbands and chooses how many of the three
    // scale factors follow.
    for (int c = 0; c < channels; ++c) selection[c][sb] = alloc[c][sb] != 0 ? input.ReadBits(2) : 0;
  }
  for (int sb = 0; sb < limit; ++sb) {
    for (int c = 0; c < channels; ++c) {
      if (alloc[c][sb] == 0) continue;
      u32* part[3] = {&scale[c][0][sb], &scale[c][1][sb], &scale[c][2][sb]};
      // Part p covers groups 4p to 4p + 3. Selection 0 reads three factors, 1 and 3 read two with
      // different sharing, and 2 reads one for all parts.
      switch (selection[c][sb]) {
        case 0:
          *part[0] = input.ReadBits(6);
          *part[1] = input.ReadBits(6);
          *part[2] = input.ReadBits(6);
          break;
        case 1:
          *part[0] = *part[1] = input.ReadBits(6);
          *part[2] = input.ReadBits(6);
          break;
        case 2:
          *part[0] = *part[1] = *part[2] = input.ReadBits(6);
          break;
        default:
          *part[0] = input.ReadBits(6);
          *part[1] = *part[2] = input.ReadBits(6);
          break;
      }
    }
  }
  if (input.PastEnd()) return kFrameCutShort;

  for (int g = 0; g < 12; ++g) {
    u32 sample[2][3][kSubbands] = {};
    for (int sb = 0; sb < limit; ++sb) {
      // From the bound up only channel 0's code is read; it is copied to channel 1 below.
      const int readChannels = sb < bound ? channels : 1;
      for (int c = 0; c < readChannels; ++c) {
        const u32 a = alloc[c][sb];
        if (a == 0) continue;
        const Layer2AllocEntry& e = table_.entry[sb][a];
        if (e.steps == 0) continue;
        if (e.group == 3) {
          for (int t = 0; t < 3; ++t) sample[c][t][sb] = input.ReadBits(static_cast<int>(e.bits));
        } else {
          // The code is split in base steps, lowest digit first. For example steps 3 and code 21
          // give the samples 0, 1 and 2.
          u32 code = input.ReadBits(static_cast<int>(e.bits));
          // Three samples of `steps` levels each: a larger code is damage.
          if (code >= e.steps * e.steps * e.steps) damaged = true;
          for (int t = 0; t < 3; ++t) {
            sample[c][t][sb] = code % e.steps;
            code /= e.steps;
          }
        }
      }
      if (sb >= bound && channels == 2) {
        for (int t = 0; t < 3; ++t) sample[1][t][sb] = sample[0][t][sb];
      }
    }
    if (input.PastEnd()) return kFrameCutShort;
    if (damaged) return kDamagedFrame;
    if (frame == nullptr) continue;

    // The group's three slots per channel.
    double(*subbands[2])[kSubbands] = {frame->slots[0] + 3 * g, frame->slots[1] + 3 * g};
    for (int c = 0; c < plan.dequantized; ++c) {
      // Zeroing first leaves 0.0 in subbands that have no allocation or lie at or above the limit.
      std::memset(subbands[c], 0, sizeof(double) * 3 * kSubbands);
      for (int sb = 0; sb < limit; ++sb) {
        const u32 a = alloc[c][sb];
        if (a == 0) continue;
        const Layer2AllocEntry& e = table_.entry[sb][a];
        if (e.steps == 0) continue;
        u32 x = 0;
        while ((1u << x) < e.steps) ++x;
        const u32 m = 1u << (x - 1);
        const double c1 = kLayer2QuantC[e.quantClass];
        const double d1 = kLayer2QuantD[e.quantClass];
        const double multiplier = multipliers[scale[c][g / 4][sb]];
        for (int t = 0; t < 3; ++t) {
          const u32 s = sample[c][t][sb];
          // For example steps 3 (class 0, C about 1.333, D 0.5): s = 0, 1 and 2 give f = -1, -0.5
          // and 0, so the outputs are about -0.667, 0 and 0.667 before scaling.
          const double f = (s & m ? 0.0 : -1.0) + static_cast<double>(s & (m - 1)) / m;
          subbands[c][t][sb] = (f + d1) * c1 * multiplier;
        }
      }
    }
    if (plan.Mixes()) {
      for (int t = 0; t < 3; ++t) MixSubbands(subbands[0][t], subbands[1][t]);
    }
  }
  // 12 groups of 3 slots, each of 32 subbands.
  return 1152;
}

}  // namespace audio
