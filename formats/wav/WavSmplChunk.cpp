#include "formats/wav/WavSmplChunk.h"

#include <cstdio>
#include <cstring>

#include "core/ByteOrder.h"
#include "formats/wav/WavChunkIo.h"

namespace audio {
namespace {

// One cent of the pitch fraction, which spans a semitone in 2^32 steps.
constexpr u32 kFractionPerCent = 42949672;
constexpr u32 kLoopTypePingPong = 1;
constexpr u32 kLoopTypeNone = 255;

void SetNumberTag(TaggedSource* target, int tag, const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  target->SetTag(tag, text, -1);
}

void SetIntTag(TaggedSource* target, int tag, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  target->SetTag(tag, text, -1);
}

// Tag texts may hold any number: out-of-range values are limited instead of
// being converted with undefined results.
u32 ToU32(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<u32>(value);
}

}  // namespace

void ReadSmplChunk(const u8* body, u32 length, TaggedSource* target) {
  if (length < kSmplHeaderBytes) return;
  const u32 unityNote = ReadLe32(body + 12);
  const u32 pitchFraction = ReadLe32(body + 16);
  const u32 loopCount = ReadLe32(body + 28);

  if (unityNote != 0) {
    // A fraction above half a semitone is given as the note below plus
    // negative cents.
    int cents = static_cast<int>(pitchFraction / kFractionPerCent);
    int note = static_cast<int>(unityNote);
    if (cents > 50) {
      note -= 1;
      cents -= 100;
    }
    SetIntTag(target, kTagMidiUnityNote, note);
    SetIntTag(target, kTagPitchFraction, cents);
  }

  if (loopCount == 0 || length < kSmplMaxBytes) return;
  const u8* loop = body + kSmplHeaderBytes;
  const u32 type = ReadLe32(loop + 4);
  if (type == kLoopTypeNone) return;
  const u32 start = ReadLe32(loop + 8);
  const u32 end = ReadLe32(loop + 12);
  const u32 fraction = ReadLe32(loop + 16);
  // The stored end is the last sample of the loop; the tag is the position
  // just behind it.
  SetNumberTag(target, kTagLoopStart, "%.2f", static_cast<double>(start));
  SetNumberTag(target, kTagLoopEnd, "%.2f",
               static_cast<double>(end) + 1.0 + static_cast<double>(fraction) / 4294967296.0);
  target->SetTag(kTagLoopKind, type == kLoopTypePingPong ? "bid" : "fwd", -1);
}

u32 BuildSmplChunk(const char* const* tags, u32 rate, u8 body[kSmplMaxBytes]) {
  int unityNote = -1;
  int cents = 0;
  float loopStart = 0.0f;
  float loopEnd = 0.0f;
  if (tags[kTagMidiUnityNote] != nullptr) std::sscanf(tags[kTagMidiUnityNote], "%d", &unityNote);
  if (tags[kTagPitchFraction] != nullptr) std::sscanf(tags[kTagPitchFraction], "%d", &cents);
  if (tags[kTagLoopStart] != nullptr) std::sscanf(tags[kTagLoopStart], "%f", &loopStart);
  if (tags[kTagLoopEnd] != nullptr) std::sscanf(tags[kTagLoopEnd], "%f", &loopEnd);
  const char* loopMode = tags[kTagLoopKind];
  const bool hasLoop = loopMode != nullptr && loopEnd > 0.0f;
  if (unityNote < 0 && !hasLoop) return 0;

  std::memset(body, 0, kSmplMaxBytes);
  // A rate of 0 has no sample period.
  StoreLe32(body + 8, rate != 0 ? 1000000000u / rate : 0);
  if (unityNote >= 0) {
    if (cents < 0) {
      unityNote += 1;
      cents += 100;
    }
    StoreLe32(body + 12, static_cast<u32>(unityNote));
    StoreLe32(body + 16, ToU32(cents * 0.01 * 4294967295.0));
  } else {
    StoreLe32(body + 12, 60);
  }
  if (!hasLoop) return kSmplHeaderBytes;

  StoreLe32(body + 28, 1);
  u8* loop = body + kSmplHeaderBytes;
  const u32 start = ToU32(static_cast<double>(loopStart) + 0.5);
  const float length = loopEnd - loopStart;
  const u32 endSample = ToU32(static_cast<float>(start) + length);
  StoreLe32(loop + 4, std::strcmp(loopMode, "bid") == 0 ? kLoopTypePingPong : 0);
  StoreLe32(loop + 8, start);
  StoreLe32(loop + 12, endSample - 1);
  StoreLe32(loop + 16, ToU32(static_cast<double>(length - static_cast<float>(endSample - start)) *
                             4294967296.0));
  return kSmplMaxBytes;
}

}  // namespace audio
