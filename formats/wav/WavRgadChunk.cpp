#include "formats/wav/WavRgadChunk.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/ByteOrder.h"
#include "formats/wav/WavChunkIo.h"

namespace audio {
namespace {

constexpr int kOriginatorShift = 10;
constexpr int kNameShift = 13;
constexpr u16 kSignBit = 0x200;
constexpr u16 kValueMask = 0x1FF;
constexpr int kWrittenOriginator = 3;
constexpr int kMaxGainTenths = 510;

// Gives the gain text of `field` when it carries `nameCode` from a known
// originator.
void SetGainTag(TaggedSource* target, int tag, u16 field, int nameCode) {
  const int name = field >> kNameShift;
  const int originator = (field >> kOriginatorShift) & 7;
  if (name != nameCode || originator == 0) return;
  float gain = static_cast<float>(field & kValueMask) * 0.1f;
  if ((field & kSignBit) != 0) gain = -gain;
  char text[64];
  std::snprintf(text, sizeof text, "%f dB", static_cast<double>(gain));
  target->SetTag(tag, text, -1);
}

float ParseFloat(const char* text, float fallback) {
  float value = fallback;
  if (text != nullptr && std::sscanf(text, "%f", &value) != 1) value = fallback;
  return value;
}

}  // namespace

void ReadRgadChunk(const u8* body, u32 length, TaggedSource* target) {
  if (length < kRgadBytes) return;
  float peak;
  const u32 peakBits = ReadLe32(body);
  std::memcpy(&peak, &peakBits, sizeof peak);
  peak = std::fabs(peak);
  // A peak of exactly 1.0 is what a writer stores when it knows none.
  if (peak != 1.0f) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(peak));
    target->SetTag(kTagPeak, text, -1);
  }
  SetGainTag(target, kTagTrackGain, ReadLe16(body + 4), kGainNameRadio);
  SetGainTag(target, kTagAlbumGain, ReadLe16(body + 6), kGainNameAudiophile);
}

u16 ReplayGainField(float gainDb, int nameCode) {
  const int sign = gainDb < 0.0f ? 1 : 0;
  const double tenths = std::fabs(static_cast<double>(gainDb)) * 10.0 + 0.5;
  int value;
  // Compared before the conversion so that no text can overflow it.
  if (tenths < kMaxGainTenths + 1) {
    value = static_cast<int>(tenths);
  } else {
    nameCode = 0;
    value = kMaxGainTenths;
  }
  return static_cast<u16>((nameCode << kNameShift) | (kWrittenOriginator << kOriginatorShift) |
                          (sign * kSignBit) | value);
}

bool BuildRgadChunk(const char* const* tags, u8 body[kRgadBytes]) {
  const char* trackGain = tags[kTagTrackGain];
  if (trackGain == nullptr) return false;
  const char* peakText = tags[kTagPeak] != nullptr ? tags[kTagPeak] : "1.0";
  const float peak = ParseFloat(peakText, 1.0f);
  const u16 radio = ReplayGainField(ParseFloat(trackGain, 0.0f), kGainNameRadio);
  u16 audiophile;
  if (tags[kTagAlbumGain] != nullptr) {
    audiophile = ReplayGainField(ParseFloat(tags[kTagAlbumGain], 0.0f), kGainNameAudiophile);
  } else {
    // The track gain again, under the audiophile name but from no originator,
    // so that a reader takes no album gain from it.
    audiophile =
        static_cast<u16>((radio & (kSignBit | kValueMask)) | (kGainNameAudiophile << kNameShift));
  }
  u32 peakBits;
  std::memcpy(&peakBits, &peak, sizeof peakBits);
  StoreLe32(body, peakBits);
  StoreLe16(body + 4, radio);
  StoreLe16(body + 6, audiophile);
  return true;
}

}  // namespace audio
