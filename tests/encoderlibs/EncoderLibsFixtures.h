// What the tests of the real encoder libraries share: the jobs both builds
// run, running them through the library, walking the MPEG frames of a file
// and decoding a file with the library's own readers.
#pragma once

#include <string>
#include <vector>

#include "core/ResultCode.h"
#include "core/Types.h"

namespace audio::test {

// One file written through a writer of the registry (by its description),
// or through the audioWAV2MP3 export when `description` is null.
struct EncoderJob {
  const char* name;
  const char* description;
  const char* subFormat;  // or, for the export, the bit rate as text
  const char* output;
  int layer;        // 2 or 3
  const char* tag;  // the first frame's "Xing" or "Info" header, or ""
};

extern const EncoderJob kEncoderJobs[5];

// The input of every job: a 16-bit stereo WAV file at 44100 Hz, its length
// not a whole number of frames of either layer.
constexpr u32 kInputRate = 44100;
constexpr u32 kInputFrames = 2 * kInputRate + 333;
void WriteInputWav(const std::string& path);

ResultCode RunJob(const EncoderJob& job, const std::string& input, const std::string& output);

struct FrameWalk {
  int frames = 0;   // audio frames, without the Xing/Info frame
  std::string tag;  // "Xing", "Info" or ""
  std::vector<int> layers;
  bool coversFile = false;  // frame after frame to the last byte
};
FrameWalk WalkFrames(const std::vector<u8>& file);

// A file decoded by the library's reader into 32-bit float samples,
// interleaved, at the file's own rate and channel count.
struct Decoded {
  ResultCode result = kOk;
  u32 channels = 0;
  u32 rate = 0;
  std::vector<float> samples;
  size_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};
Decoded DecodeFile(const std::string& path, const std::string& scratchWav);

// SNR in dB of `actual` against `reference` over their common length, all
// channels together; kIdenticalDb when they are the same.
constexpr double kIdenticalDb = 200.0;
double SnrDb(const std::vector<float>& reference, const std::vector<float>& actual);

bool MakeFolder(const std::string& path);

}  // namespace audio::test
