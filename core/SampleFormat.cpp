#include "core/SampleFormat.h"

#include <cfloat>
#include <cstring>

#include "core/ByteOrder.h"
#include "core/G711.h"

namespace audio {

const SubFormat kSampleFormatList[] = {{kPcm8Name, 0, kNoQuality, SampleFormat::kPcm8},
                                       {kPcm16Name, 0, kNoQuality, SampleFormat::kPcm16},
                                       {kPcm24Name, 0, kNoQuality, SampleFormat::kPcm24},
                                       {kPcm32Name, 0, kNoQuality, SampleFormat::kPcm32},
                                       {kFloat32Name, 0, kNoQuality, SampleFormat::kFloat32},
                                       {kFloat64Name, 0, kNoQuality, SampleFormat::kFloat64},
                                       {kMuLawName, 0, kNoQuality, SampleFormat::kMuLaw},
                                       {kALawName, 0, kNoQuality, SampleFormat::kALaw},
                                       {}};

namespace {

struct FormatEntry {
  SampleFormat format;
  const char* name;
  int bits;
};

constexpr FormatEntry kFormats[] = {
    {SampleFormat::kPcm8, kPcm8Name, 8},        {SampleFormat::kPcm16, kPcm16Name, 16},
    {SampleFormat::kPcm24, kPcm24Name, 24},     {SampleFormat::kPcm32, kPcm32Name, 32},
    {SampleFormat::kFloat32, kFloat32Name, 32}, {SampleFormat::kFloat64, kFloat64Name, 64},
    {SampleFormat::kMuLaw, kMuLawName, 8},      {SampleFormat::kALaw, kALawName, 8},
};

}  // namespace

bool ParseSampleFormat(const char* name, SampleFormat* format) {
  if (name == nullptr) return false;
  for (const FormatEntry& entry : kFormats) {
    if (std::strcmp(name, entry.name) == 0) {
      *format = entry.format;
      return true;
    }
  }
  return false;
}

const char* SampleFormatName(SampleFormat format) {
  return kFormats[static_cast<int>(format)].name;
}

int SampleFormatBits(SampleFormat format) {
  return kFormats[static_cast<int>(format)].bits;
}

namespace {

// Walks the interleaved block once, handing each stored sample to `convert`
// and storing the result in its channel's array.
template <int Width, typename Convert>
void Deinterleave(const u8* src, u32 frames, int channels, float** dst, Convert convert) {
  for (u32 f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      dst[c][f] = convert(src);
      src += Width;
    }
  }
}

// A stored float that is not a number carries no signal; one that is infinite
// is as loud as a sample can be. Mapping both here means no later stage (a
// filter that spreads one sample over its neighbours, a quantizer) ever has
// to cope with them.
float FiniteSample(double v) {
  if (v != v) return 0.0f;
  // Beyond the float range the sample would become infinite in the chain.
  if (v > FLT_MAX) return 1.0f;
  if (v < -FLT_MAX) return -1.0f;
  return static_cast<float>(v);
}

}  // namespace

void StoredToPlanar(SampleFormat format, bool unsignedSamples, const u8* src, u32 frames,
                    int channels, float** dst) {
  const u32 flip32 = unsignedSamples ? 0x80000000u : 0u;
  switch (format) {
    case SampleFormat::kPcm8:
      if (unsignedSamples) {
        Deinterleave<1>(src, frames, channels, dst, [](const u8* p) {
          return (static_cast<float>(static_cast<int>(p[0]) - 128) + 0.5f) * kScale8;
        });
      } else {
        Deinterleave<1>(src, frames, channels, dst, [](const u8* p) {
          return (static_cast<float>(static_cast<std::int8_t>(p[0])) + 0.5f) * kScale8;
        });
      }
      break;
    case SampleFormat::kPcm16: {
      const u16 flip16 = unsignedSamples ? 0x8000u : 0u;
      Deinterleave<2>(src, frames, channels, dst, [flip16](const u8* p) {
        const u16 raw = static_cast<u16>(ReadLe16(p) ^ flip16);
        return Int16ToFloat(static_cast<i16>(raw));
      });
      break;
    }
    case SampleFormat::kPcm24:
      // The three bytes are the upper three of a 32-bit sample.
      Deinterleave<3>(src, frames, channels, dst, [flip32](const u8* p) {
        const u32 raw = ((u32{p[0]} << 8) | (u32{p[1]} << 16) | (u32{p[2]} << 24)) ^ flip32;
        return static_cast<float>((static_cast<double>(static_cast<i32>(raw)) + 0.5) * kScale32);
      });
      break;
    case SampleFormat::kPcm32:
      Deinterleave<4>(src, frames, channels, dst, [flip32](const u8* p) {
        const u32 raw = ReadLe32(p) ^ flip32;
        return static_cast<float>((static_cast<double>(static_cast<i32>(raw)) + 0.5) * kScale32);
      });
      break;
    case SampleFormat::kFloat32:
      Deinterleave<4>(src, frames, channels, dst, [](const u8* p) {
        float v;
        std::memcpy(&v, p, 4);
        return FiniteSample(v);
      });
      break;
    case SampleFormat::kFloat64:
      Deinterleave<8>(src, frames, channels, dst, [](const u8* p) {
        double v;
        std::memcpy(&v, p, 8);
        return FiniteSample(v);
      });
      break;
    case SampleFormat::kMuLaw:
      DecodeMuLaw(dst, src, frames, channels);
      break;
    case SampleFormat::kALaw:
      DecodeALaw(dst, src, frames, channels);
      break;
  }
}

}  // namespace audio
