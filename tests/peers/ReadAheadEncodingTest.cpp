// An MP3 conversion through the real encoder library writes the same bytes
// whether the stages before the writer run on a worker thread or not.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EncoderPeerFixtures.h"
#include "api/Audio.h"
#include "support/ScopedQuantizerMode.h"
#include "support/ScopedReadAhead.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

using namespace encoderpeers;

TEST(ReadAheadEncoding, Mp3BytesDoNotDependOnTheWorkerThread) {
  // Three seconds of two tones and noise, stereo at 44100 Hz: the export
  // mixes, resamples to 22050 Hz and encodes.
  std::vector<i16> samples;
  u32 seed = 99;
  for (int i = 0; i < 3 * 44100; ++i) {
    for (int c = 0; c < 2; ++c) {
      seed = seed * 1103515245u + 12345u;
      const double x = 0.3 * std::sin(2 * kPi * (440.0 + 220.0 * c) * i / 44100.0) +
                       0.05 * (static_cast<double>(seed >> 16 & 0x7FFF) / 32768.0 - 0.5);
      samples.push_back(static_cast<i16>(std::lround(x * 32767.0)));
    }
  }
  const std::string input = ScratchPath("read-ahead-encode.wav");
  WriteWav(input, 2, 44100, samples);

  // audioWAV2MP3 changes the mode for the whole process.
  const ScopedQuantizerMode quantizer(1);
  const std::string off = ScratchPath("read-ahead-off.mp3");
  int offResult = 0;
  {
    const ScopedReadAhead oneThread(false);
    offResult = audioWAV2MP3(input.c_str(), off.c_str(), 128);
  }
  ASSERT_EQ(offResult, 0);
  const std::vector<u8> reference = ReadWholeFile(off);
  ASSERT_GT(reference.size(), 10000u);
  const ScopedReadAhead twoThreads(true);
  for (int run = 0; run < 3; ++run) {
    const std::string on = ScratchPath("read-ahead-on.mp3");
    ASSERT_EQ(audioWAV2MP3(input.c_str(), on.c_str(), 128), 0);
    EXPECT_EQ(ReadWholeFile(on), reference) << "run " << run;
  }
}

}  // namespace
}  // namespace audio::test
