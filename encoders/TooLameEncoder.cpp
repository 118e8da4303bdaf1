/*
 * Implements the MP2 adapter. Setup loads the library, resolves its three entry points and picks a
 * supported sample rate and bit rate. Start opens an encoder on the output file. Feed copies
 * planar samples, limited to full scale, into two frame buffers and encodes each full frame.
 * Finish pads and encodes a partial frame and closes the encoder, and Unload clears the encoder,
 * library and entry points.
 */
#include "encoders/TooLameEncoder.h"

#include <algorithm>
#include <cstring>

#include "encoders/FullScale.h"

namespace audio {
namespace {

constexpr u32 kRates[] = {16000, 22050, 24000, 32000, 44100, 48000};
constexpr i32 kBitRates[] = {8,  16,  24,  32,  40,  48,  56,  64,  80,
                             96, 112, 128, 160, 192, 224, 256, 320, 384};

// The rates below this one are MPEG-2 rates, whose bit rates stop at 160.
constexpr u32 kMpeg1LowestRate = 32000;
constexpr i32 kMpeg2HighestBitRate = 160;
constexpr i32 kMpeg1LowestBitRate = 32;

}  // namespace

// channelPointers hold the two frame buffers and are what encodeFrame receives.
TooLameEncoder::TooLameEncoder() : channelPointers{frameBuffers[0], frameBuffers[1]} {}

TooLameEncoder::~TooLameEncoder() {
  Unload();
}

ResultCode TooLameEncoder::Setup(u32 inputRate, const SubFormat& subFormat, u32 inputChannels) {
  Unload();
  library = platform::LoadModule(kLibraryName);
  if (library == nullptr) return kMissingComponent;
  init = EntryPoint<TooLameInitFunction>("toolameInit");
  encodeFrame = EntryPoint<TooLameEncodeFrameFunction>("toolameEncodeFrame");
  close = EntryPoint<TooLameCloseFunction>("toolameClose");
  if (init == nullptr || encodeFrame == nullptr || close == nullptr) {
    Unload();
    return kUnknownError;
  }

  // The highest rate is reached only as the fallback.
  u32 rate = kRates[5];
  // Rounds the input rate up to a listed rate: 11025 becomes 16000, 44100 stays 44100, and
  // anything above 44100 falls back to 48000.
  for (int i = 0; i < 5; ++i) {
    if (kRates[i] >= inputRate) {
      rate = kRates[i];
      break;
    }
  }
  // The default is 64 kbit/s below 32000 Hz and 128 otherwise; it is then rounded up to a listed
  // bit rate, so 100 becomes 112 and anything above 320 becomes 384.
  i32 chosenBitRate = rate < kMpeg1LowestRate ? 64 : 128;
  if (subFormat.kbps > 0) chosenBitRate = subFormat.kbps;
  i32 rounded = kBitRates[17];
  for (int i = 0; i < 17; ++i) {
    if (kBitRates[i] >= chosenBitRate) {
      rounded = kBitRates[i];
      break;
    }
  }
  chosenBitRate = rounded;
  // For example, 22050 Hz at 256 kbit/s is lowered to 160 kbit/s.
  if (rate < kMpeg1LowestRate && chosenBitRate > kMpeg2HighestBitRate) {
    chosenBitRate = kMpeg2HighestBitRate;
  }
  // MPEG-1 has no bit rate this low; an MPEG-2 rate has.
  if (rate >= kMpeg1LowestRate && chosenBitRate < kMpeg1LowestBitRate) rate = kRates[0];

  // For example, 44100 Hz at 8 kbit/s ends as 16000 Hz at 8 kbit/s.
  sampleRate = rate;
  bitRate = chosenBitRate;
  channels = inputChannels;
  return kOk;
}

ResultCode TooLameEncoder::SetupStream(u32 inputRate, const SubFormat& subFormat, u32 inputChannels,
                                       WriterVariant /*writerVariant*/) {
  return Setup(inputRate, subFormat, inputChannels);
}

void TooLameEncoder::BuildConfig(platform::FileHandle file, TooLameConfig* config) const {
  std::memset(config, 0, sizeof *config);
  config->structSize = kTooLameConfigSize;
  config->file = static_cast<u32>(file);
  config->bitRate = static_cast<u32>(bitRate);
  config->channels = channels;
  config->sampleRate = sampleRate;
  config->jointStereo = channels == 2 ? 1 : 0;
}

ResultCode TooLameEncoder::Start(platform::FileHandle file) {
  // Refuses a Start before Setup loaded the library, and a second Start while an encoder is open.
  if (library == nullptr || encoder != nullptr) return kInvalidSequence;
  TooLameConfig config;
  BuildConfig(file, &config);
  encoder = init(&config);
  if (encoder == nullptr) return kUnknownError;
  fill = 0;
  channelPointers[0] = frameBuffers[0];
  channelPointers[1] = frameBuffers[1];
  return kOk;
}

ResultCode TooLameEncoder::Feed(float* const* samples, u32 frames, Quantizer* /*quantizer*/,
                                platform::FileHandle /*file*/) {
  if (encoder == nullptr) return kInvalidSequence;
  // At most two channels are copied, one per frame buffer; with one channel the second buffer is
  // not filled.
  const u32 used = std::min(channels, 2u);
  u32 done = 0;
  while (done < frames) {
    // Copies up to the room left in the frame: with 1000 samples buffered and 500 fed, 152
    // complete the frame and 348 start the next.
    const u32 count = std::min(frames - done, kTooLameFrameSamples - fill);
    for (u32 c = 0; c < used; ++c) {
      const float* in = samples[c] + done;
      float* out = frameBuffers[c] + fill;
      for (u32 i = 0; i < count; ++i) out[i] = WithinFullScale(in[i]);
    }
    fill += count;
    done += count;
    if (fill == kTooLameFrameSamples) {
      // Reset before encoding, so a frame that fails is dropped and the buffers start over.
      fill = 0;
      // The library writes the file itself; a negative result is the only
      // sign that the output lost this frame.
      if (encodeFrame(encoder, channelPointers) < 0) return kCantWriteFile;
    }
  }
  return kOk;
}

ResultCode TooLameEncoder::Finish(platform::FileHandle /*file*/) {
  if (encoder == nullptr) return kInvalidSequence;
  ResultCode result = kOk;
  if (fill > 0) {
    for (float* buffer : frameBuffers) {
      std::fill(buffer + fill, buffer + kTooLameFrameSamples, 0.0f);
    }
    if (encodeFrame(encoder, channelPointers) < 0) result = kCantWriteFile;
    fill = 0;
  }
  // close runs even after a failed last frame; clearing encoder keeps Unload from closing it
  // again.
  if (close(encoder) < 0) result = kCantWriteFile;
  encoder = nullptr;
  return result;
}

void TooLameEncoder::Unload() {
  if (encoder != nullptr) close(encoder);
  encoder = nullptr;
  ReleaseLibrary();
  init = nullptr;
  encodeFrame = nullptr;
  close = nullptr;
}

}  // namespace audio
