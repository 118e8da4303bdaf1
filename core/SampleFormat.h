// The stored sample formats, identified everywhere by their names, and the
// mapping between stored integers and the chain's floats.
#pragma once

#include "core/FileFormatDesc.h"
#include "core/Types.h"

namespace audio {

constexpr const char* kPcm8Name = "PCM 8-bit";
constexpr const char* kPcm16Name = "PCM 16-bit";
constexpr const char* kPcm24Name = "PCM 24-bit";
constexpr const char* kPcm32Name = "PCM 32-bit";
constexpr const char* kFloat32Name = "Float 32-bit";
constexpr const char* kFloat64Name = "Float 64-bit";
constexpr const char* kMuLawName = "mu-Law";
constexpr const char* kALawName = "A-Law";

// The eight formats as one sub-format list, each entry with its name and its
// format, shared by the WAV and AU writers.
extern const SubFormat kSampleFormatList[];

// Looks a name up byte for byte; false for any other name.
bool ParseSampleFormat(const char* name, SampleFormat* format);
// The constant name of a format.
const char* SampleFormatName(SampleFormat format);
// Stored bits per sample (8, 16, 24, 32 or 64).
int SampleFormatBits(SampleFormat format);

// Scale factors of the integer-to-float mapping x = (s + 0.5) / (2^(b-1) - 0.5).
constexpr float kScale8 = 0.007843138f;
constexpr float kScale16 = 3.0518044e-05f;
constexpr double kScale32 = 4.656612874161595e-10;

// The chain value of a 16-bit integer; the G.711 expansions use it too, so a
// code expands to exactly the float its 16-bit value gives.
inline float Int16ToFloat(int s) {
  return (static_cast<float>(s) + 0.5f) * kScale16;
}

// Converts `frames` interleaved frames of `channels` stored samples, in
// little-endian order, into planar floats. `unsignedSamples` applies the
// offset-binary correction to the integer formats. mu-law and A-law go
// through the G.711 decoders.
void StoredToPlanar(SampleFormat format, bool unsignedSamples, const u8* src, u32 frames,
                    int channels, float** dst);

}  // namespace audio
