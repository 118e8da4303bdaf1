// An MP3 conversion through the real encoder library writes the same bytes
// whether the stages before the writer run on a worker thread or everything
// runs on the caller's thread.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EncoderPeerFixtures.h"
#include "api/Audio.h"
#include "api/AudioConverter.h"
#include "api/LibraryRegistry.h"
#include "support/ScopedQuantizerMode.h"
#include "support/TestSupport.h"
#include "support/WriterSettingsFor.h"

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

  // The export's request on one core: its writer is the first "mp3" one
  // that lists 128 kbit/s, and it rounds without dither.
  const FormatRegistry& registry = LibraryRegistry();
  int writer = -1;
  for (int i = 0; i < registry.count() && writer < 0; ++i) {
    const FileFormatDesc* desc = registry.GetEntry(i);
    if (desc->openWriter == nullptr || std::string(desc->extension) != "mp3") continue;
    if (FindSubFormat(desc->subFormats, "128 kbit/s") != nullptr) writer = i;
  }
  ASSERT_GE(writer, 0);
  // audioWAV2MP3 changes the mode for the whole process.
  const ScopedQuantizerMode quantizer(0);
  const std::string off = ScratchPath("read-ahead-off.mp3");
  ConversionRequest request;
  request.inPath = input.c_str();
  request.outPath = off.c_str();
  test::ChooseByName(&request, registry, "128 kbit/s", writer);
  request.channels = 1;
  request.rate = 22050;
  request.threadBudget = 1;
  request.tags = TagWriting::kClassic;
  ASSERT_EQ(AudioConverter(registry).Convert(request), kOk);
  const std::vector<u8> reference = ReadWholeFile(off);
  ASSERT_GT(reference.size(), 10000u);
  for (int run = 0; run < 3; ++run) {
    const std::string on = ScratchPath("read-ahead-on.mp3");
    ASSERT_EQ(audioWAV2MP3(input.c_str(), on.c_str(), 128), 0);
    EXPECT_EQ(ReadWholeFile(on), reference) << "run " << run;
  }
}

}  // namespace
}  // namespace audio::test
