#include "decoder/MpegAudioDecoder.h"

#include <cmath>
#include <cstring>

#include "decoder/HybridFilter.h"
#include "decoder/Layer3ScaleFactors.h"
#include "decoder/Layer3Spectrum.h"
#include "decoder/Layer3Stereo.h"
#include "decoder/Layer3Tables.h"

namespace audio {
namespace {

constexpr int kSubbands = 32;
constexpr int kSyncBits = 11;
constexpr int kHeaderBits = 21;

// Scale-factor multipliers 2^(1 - i / 3); index 63 marks a subband without
// allocation.
struct ScaleMultipliers {
  double value[64];
  ScaleMultipliers() {
    for (int i = 0; i < 63; ++i) value[i] = std::pow(2.0, 1.0 - i / 3.0);
    value[63] = 1e-20;
  }
};

const double* Multipliers() {
  static const ScaleMultipliers multipliers;
  return multipliers.value;
}

// Copies the frame's channels cyclically into the buffers from `frameChannels`
// up to `fillCount`, for `count` samples from `position`.
void FillChannels(float* const* out, int frameChannels, int fillCount, int position, int count) {
  for (int c = frameChannels; c < fillCount; ++c) {
    std::memcpy(out[c] + position, out[c % frameChannels] + position, sizeof(float) * count);
  }
}

}  // namespace

MpegAudioDecoder::MpegAudioDecoder(BitStreamInput* input) : input_(input) {
  Restart();
}

MpegAudioDecoder::~MpegAudioDecoder() = default;

i32 MpegAudioDecoder::Restart() {
  streamType_ = nullptr;
  sampleRate_ = 0;
  maxChannels_ = 0;
  input_->Reset();
  reservoir_.Clear();
  allocTableId_ = -1;
  header_.layer = -1;
  for (SynthesisFilter& filter : synthesis_) filter.Reset();
  std::memset(overlap_, 0, sizeof(overlap_));
  return 0;
}

bool MpegAudioDecoder::FindSync() {
  const u32 misalign = input_->BitPosition() & 7;
  if (misalign != 0) input_->ReadBits(static_cast<int>(8 - misalign));
  if (input_->AtEnd()) return false;
  u32 window = input_->ReadBits(8);
  if (input_->AtEnd()) return false;
  for (;;) {
    window = ((window << 8) | input_->ReadBits(8)) & 0xFFFF;
    // Eleven set bits start a frame. 0xFFFF is a candidate too: it begins
    // every MPEG-1 Layer I header without CRC. A run of 0xFF bytes before a
    // real header is resolved by ParseHeader, which rejects the bitrate index
    // 15 that such a run gives and resumes the search one byte on.
    if ((window & 0xFFE0) == 0xFFE0) {
      input_->UnreadBits(window, 16 - kSyncBits);
      return true;
    }
    if (input_->AtEnd()) return false;
  }
}

bool MpegAudioDecoder::ParseHeader() {
  const u32 bits = input_->ReadBits(kHeaderBits);
  const i32 previousLayer = header_.layer;
  if (!UnpackFrameHeader(bits, &header_)) {
    // Give back everything after the first sync byte, so that a real header
    // starting inside these bytes is still found.
    if (!input_->AtEnd()) input_->UnreadBits((0x7u << kHeaderBits) | bits, 24);
    return false;
  }
  if (header_.layer == 2) {
    header_.subbandLimit = SelectAllocTable();
  } else {
    header_.subbandLimit = kSubbands;
    if (header_.layer != previousLayer) allocTableId_ = -1;
  }
  header_.jointBound = header_.subbandLimit;
  if (header_.mode == kJointStereo) {
    const i32 bound = 4 * (header_.modeExtension + 1);
    if (bound < header_.jointBound) header_.jointBound = bound;
  }
  return true;
}

i32 MpegAudioDecoder::SelectAllocTable() {
  const int id = ChooseLayer2AllocTable(header_.version, header_.BitrateKbps(), header_.channels,
                                        header_.SampleRateHz());
  if (id != allocTableId_) {
    allocTableLimit_ = BuildLayer2AllocTable(id, &allocTable_);
    allocTableId_ = id;
  }
  return allocTableLimit_;
}

void MpegAudioDecoder::SkipToFrameEnd(u32 frameStart) {
  if (header_.bitrateIndex == 0) return;  // free format: the search finds the next frame
  const int slotBits = header_.layer == 1 ? 32 : 8;
  const double framesPerSecond =
      static_cast<double>(header_.SampleRateHz()) / header_.SamplesPerFrame();
  i64 slots = static_cast<i64>(header_.BitrateKbps() * 1000.0 / framesPerSecond / slotBits);
  if (header_.padding) ++slots;
  i64 remainder = slots * slotBits + static_cast<i64>(frameStart) -
                  static_cast<i64>(input_->BitPosition()) - (kSyncBits + kHeaderBits);
  if (remainder <= 0) return;
  if (remainder & 7) input_->ReadBits(static_cast<int>(remainder & 7));
  for (remainder >>= 3; remainder > 0 && !input_->AtEnd(); --remainder) input_->ReadBits(8);
}

i32 MpegAudioDecoder::DecodeFrame(float* const* channels, bool fill, int bufferCount) {
  int outCount = 0;
  if (channels != nullptr) outCount = bufferCount < kMaxChannels ? bufferCount : kMaxChannels;
  if (outCount <= 0) channels = nullptr;

  u32 frameStart = 0;
  i32 samples = kSkipFrame;
  while (samples == kSkipFrame) {
    if (!FindSync()) return 0;
    while (!ParseHeader()) {
      if (!FindSync()) return 0;
    }
    frameStart = input_->BitPosition();
    if (header_.crcPresent) input_->ReadBits(16);

    if (streamType_ == nullptr) streamType_ = MpegStreamTypeName(header_.version, header_.layer);
    if (sampleRate_ == 0) sampleRate_ = header_.SampleRateHz();
    if (header_.channels > maxChannels_) maxChannels_ = header_.channels;

    switch (header_.layer) {
      case 1:
        samples = DecodeLayer1(channels, outCount);
        break;
      case 2:
        samples = DecodeLayer2(channels, outCount);
        break;
      default:
        samples = DecodeLayer3(channels, outCount);
        break;
    }
    if (samples == kSkipFrame) SkipToFrameEnd(frameStart);
  }
  if (samples == 0) return 0;
  if (channels != nullptr && fill) {
    const int fillCount = maxChannels_ < outCount ? maxChannels_ : outCount;
    FillChannels(channels, header_.channels, fillCount, 0, samples);
  }
  SkipToFrameEnd(frameStart);
  return samples;
}

i32 MpegAudioDecoder::DecodeLayer1(float* const* out, int outCount) {
  const int channels = header_.channels;
  const int bound = header_.jointBound;
  const double* multipliers = Multipliers();
  u32 alloc[2][kSubbands] = {};
  u32 scale[2][kSubbands] = {};

  for (int sb = 0; sb < kSubbands; ++sb) {
    if (sb < bound) {
      for (int c = 0; c < channels; ++c) alloc[c][sb] = input_->ReadBits(4);
    } else {
      alloc[0][sb] = alloc[1][sb] = input_->ReadBits(4);
    }
  }
  if (input_->PastEnd()) return 0;
  for (int sb = 0; sb < kSubbands; ++sb) {
    for (int c = 0; c < channels; ++c) scale[c][sb] = alloc[c][sb] != 0 ? input_->ReadBits(6) : 63;
  }
  if (input_->PastEnd()) return 0;

  const int synthCount = channels < outCount ? channels : outCount;
  for (int slot = 0; slot < 12; ++slot) {
    u32 sample[2][kSubbands] = {};
    for (int sb = 0; sb < kSubbands; ++sb) {
      if (sb < bound) {
        for (int c = 0; c < channels; ++c) {
          if (alloc[c][sb] != 0)
            sample[c][sb] = input_->ReadBits(static_cast<int>(alloc[c][sb]) + 1);
        }
      } else if (alloc[0][sb] != 0) {
        sample[0][sb] = sample[1][sb] = input_->ReadBits(static_cast<int>(alloc[0][sb]) + 1);
      }
    }
    if (input_->PastEnd()) return 0;
    if (out == nullptr) continue;
    for (int c = 0; c < synthCount; ++c) {
      double subbands[kSubbands];
      for (int sb = 0; sb < kSubbands; ++sb) {
        const u32 a = alloc[c][sb];
        if (a == 0) {
          subbands[sb] = 0.0;
          continue;
        }
        const int nb = static_cast<int>(a) + 1;
        const u32 s = sample[c][sb];
        const double half = static_cast<double>(1u << (nb - 1));
        const double f = ((s >> (nb - 1)) & 1 ? 0.0 : -1.0) + (s & ((1u << (nb - 1)) - 1)) / half;
        const double full = static_cast<double>(1u << nb);
        const double fraction = (f + 1.0 / half) * full / (full - 1.0);
        subbands[sb] = fraction * multipliers[scale[c][sb]];
      }
      synthesis_[c].Synthesize(subbands, out[c] + 32 * slot);
    }
  }
  return 384;
}

i32 MpegAudioDecoder::DecodeLayer2(float* const* out, int outCount) {
  const int channels = header_.channels;
  const int limit = header_.subbandLimit;
  const int bound = header_.jointBound;
  const double* multipliers = Multipliers();
  u32 alloc[2][kSubbands] = {};
  u32 selection[2][kSubbands] = {};
  u32 scale[2][3][kSubbands];
  for (auto& channel : scale) {
    for (auto& part : channel) {
      for (u32& s : part) s = 63;
    }
  }

  for (int sb = 0; sb < limit; ++sb) {
    const int width = static_cast<int>(allocTable_.entry[sb][0].bits);
    if (sb < bound) {
      for (int c = 0; c < channels; ++c) alloc[c][sb] = input_->ReadBits(width);
    } else {
      alloc[0][sb] = alloc[1][sb] = input_->ReadBits(width);
    }
  }
  if (input_->PastEnd()) return 0;
  for (int sb = 0; sb < limit; ++sb) {
    for (int c = 0; c < channels; ++c)
      selection[c][sb] = alloc[c][sb] != 0 ? input_->ReadBits(2) : 0;
  }
  for (int sb = 0; sb < limit; ++sb) {
    for (int c = 0; c < channels; ++c) {
      if (alloc[c][sb] == 0) continue;
      u32* part[3] = {&scale[c][0][sb], &scale[c][1][sb], &scale[c][2][sb]};
      switch (selection[c][sb]) {
        case 0:
          *part[0] = input_->ReadBits(6);
          *part[1] = input_->ReadBits(6);
          *part[2] = input_->ReadBits(6);
          break;
        case 1:
          *part[0] = *part[1] = input_->ReadBits(6);
          *part[2] = input_->ReadBits(6);
          break;
        case 2:
          *part[0] = *part[1] = *part[2] = input_->ReadBits(6);
          break;
        default:
          *part[0] = input_->ReadBits(6);
          *part[1] = *part[2] = input_->ReadBits(6);
          break;
      }
    }
  }
  if (input_->PastEnd()) return 0;

  const int synthCount = channels < outCount ? channels : outCount;
  for (int g = 0; g < 12; ++g) {
    u32 sample[2][3][kSubbands] = {};
    for (int sb = 0; sb < limit; ++sb) {
      const int readChannels = sb < bound ? channels : 1;
      for (int c = 0; c < readChannels; ++c) {
        const u32 a = alloc[c][sb];
        if (a == 0) continue;
        const Layer2AllocEntry& e = allocTable_.entry[sb][a];
        if (e.steps == 0) continue;
        if (e.group == 3) {
          for (int t = 0; t < 3; ++t) sample[c][t][sb] = input_->ReadBits(static_cast<int>(e.bits));
        } else {
          u32 code = input_->ReadBits(static_cast<int>(e.bits));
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
    if (input_->PastEnd()) return 0;
    if (out == nullptr) continue;

    for (int c = 0; c < synthCount; ++c) {
      double subbands[3][kSubbands] = {};
      for (int sb = 0; sb < limit; ++sb) {
        const u32 a = alloc[c][sb];
        if (a == 0) continue;
        const Layer2AllocEntry& e = allocTable_.entry[sb][a];
        if (e.steps == 0) continue;
        u32 x = 0;
        while ((1u << x) < e.steps) ++x;
        const u32 m = 1u << (x - 1);
        const double c1 = kLayer2QuantC[e.quantClass];
        const double d1 = kLayer2QuantD[e.quantClass];
        const double multiplier = multipliers[scale[c][g / 4][sb]];
        for (int t = 0; t < 3; ++t) {
          const u32 s = sample[c][t][sb];
          const double f = (s & m ? 0.0 : -1.0) + static_cast<double>(s & (m - 1)) / m;
          subbands[t][sb] = (f + d1) * c1 * multiplier;
        }
      }
      for (int t = 0; t < 3; ++t) synthesis_[c].Synthesize(subbands[t], out[c] + 96 * g + 32 * t);
    }
  }
  return 1152;
}

i32 MpegAudioDecoder::DecodeLayer3(float* const* out, int outCount) {
  const Layer3Tables& tables = GetLayer3Tables();
  const int channels = header_.channels;
  const int granules = header_.IsMpeg1() ? 2 : 1;
  if (!ReadLayer3SideInfo(*input_, header_, tables.bands[header_.sampleRateIndex], &sideInfo_)) {
    return 0;
  }
  if (input_->PastEnd()) return 0;
  // The reservoir is filled when only counting too, so that both passes
  // skip the same frames.
  const bool complete = reservoir_.HoldsMainDataBegin(sideInfo_.mainDataBegin);
  reservoir_.Fill(static_cast<i32>(sideInfo_.mainDataBegin), Layer3MainDataBytes(header_), *input_);
  if (input_->PastEnd()) return 0;
  if (!complete) return kSkipFrame;
  if (out == nullptr) return granules * kGranuleLines;

  const int synthCount = channels < outCount ? channels : outCount;
  u8 store[2][kScaleFactorStoreSize] = {};
  double values[2][kGranuleLines];
  double rows[18][kSubbands];
  for (int gr = 0; gr < granules; ++gr) {
    for (int c = 0; c < channels; ++c) {
      GranuleInfo* gi = &sideInfo_.granule[gr][c];
      const u32 scaleBits =
          ReadLayer3ScaleFactors(reservoir_, header_, sideInfo_, gr, c, gi, store[c]);
      DecodeLayer3Spectrum(reservoir_, tables, header_.sampleRateIndex, store[c], scaleBits, gi,
                           values[c]);
    }
    ProcessLayer3Stereo(header_, tables, store[1], &sideInfo_.granule[gr][0],
                        &sideInfo_.granule[gr][1], values[0], values[1]);
    for (int c = 0; c < synthCount; ++c) {
      HybridFilter(sideInfo_.granule[gr][c], values[c], overlap_[c], rows);
      float* pcm = out[c] + gr * kGranuleLines;
      for (int r = 0; r < 18; ++r) synthesis_[c].Synthesize(rows[r], pcm + 32 * r);
    }
    if (input_->PastEnd()) return 0;
  }
  return granules * kGranuleLines;
}

}  // namespace audio
