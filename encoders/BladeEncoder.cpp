/*
 * Drives an encoder library through its BladeEnc entry points. Setup loads the LAME-interface
 * library or else the classic one, resolves the entry points and picks rate, bit rate and mode.
 * Start builds the configuration record from them, opens the library stream and sizes the chunk
 * buffers from the library's answer. Feed converts planar samples into the chunk buffer, as scaled
 * floats or quantised interleaved 16-bit values, encoding and writing each full chunk; Finish
 * encodes the partial chunk, drains and closes the stream. Unload closes an open stream and
 * forgets every entry point.
 */
#include "encoders/BladeEncoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "encoders/FullScale.h"

namespace audio {
namespace {

// Tables are ascending, as FirstAtLeast needs.
constexpr u32 kLameRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr i32 kLameBitRates[] = {8,  16,  24,  32,  40,  48,  56,  64, 80,
                                 96, 112, 128, 160, 192, 224, 256, 320};
constexpr u32 kBladeRates[] = {32000, 44100, 48000};
constexpr i32 kBladeBitRates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

// The rates below this one are MPEG-2 and MPEG-2.5 rates, whose bit rates
// stop at 160 kbit/s.
constexpr u32 kMpeg1LowestRate = 32000;
constexpr i32 kMpeg2HighestBitRate = 160;
constexpr i32 kMpeg1LowestBitRate = 32;
constexpr i32 kDefaultQuality = 5;

// Returns the first entry not below value, or the last when value exceeds them all: with
// kLameRates, 22000 gives 22050 and 96000 gives 48000.
template <typename T, size_t N>
T FirstAtLeast(const T (&table)[N], T value) {
  for (T entry : table) {
    if (entry >= value) return entry;
  }
  return table[N - 1];
}

// Chunk buffers are sized from the library's answer; refuse absurd sizes
// rather than asking for unbounded memory.
constexpr u64 kMaxChunkBytes = 64u * 1024u * 1024u;

u32 ModeFromVariant(WriterVariant writerVariant) {
  switch (writerVariant) {
    case kWriterConstantBitRate:
      return BladeEncoder::kConstantBitRate;
    case kWriterAverageBitRate:
      return BladeEncoder::kAverageBitRate;
    default:
      return BladeEncoder::kVariableBitRate;
  }
}

}  // namespace

BladeEncoder::~BladeEncoder() {
  Unload();
}

ResultCode BladeEncoder::Setup(u32 inputRate, const SubFormat& subFormat, u32 inputChannels,
                               u32 requestedMode) {
  Unload();
  // The LAME library is tried first; the classic one only when it fails to load.
  library = platform::LoadModule(kLameLibraryName);
  libraryKind = kLameLibrary;
  if (library == nullptr) {
    library = platform::LoadModule(kBladeLibraryName);
    libraryKind = kBladeLibrary;
  }
  if (library == nullptr) {
    libraryKind = kNoLibrary;
    return kMissingComponent;
  }

  initStream = EntryPoint<BeInitStreamFunction>("beInitStream");
  encodeChunk = EntryPoint<BeEncodeChunkFunction>("beEncodeChunk");
  encodeChunkFloat = EntryPoint<BeEncodeChunkFloatS16NIFunction>("beEncodeChunkFloatS16NI");
  deinitStream = EntryPoint<BeDeinitStreamFunction>("beDeinitStream");
  closeStream = EntryPoint<BeCloseStreamFunction>("beCloseStream");
  version = EntryPoint<BeVersionFunction>("beVersion");
  writeVbrHeader = EntryPoint<BeWriteVBRHeaderFunction>("beWriteVBRHeader");
  flushNoGap = EntryPoint<BeFlushNoGapFunction>("beFlushNoGap");
  // encodeChunkFloat, writeVbrHeader and flushNoGap may be missing; without encodeChunkFloat,
  // HasFloatInput is false and samples go through the quantizer.
  if (initStream == nullptr || encodeChunk == nullptr || deinitStream == nullptr ||
      closeStream == nullptr || version == nullptr) {
    Unload();
    return kUnknownError;
  }

  const bool lame = libraryKind == kLameLibrary;
  // The classic interface knows constant bit rates only.
  mode = lame ? requestedMode : kConstantBitRate;
  const u32 rate =
      lame ? FirstAtLeast(kLameRates, inputRate) : FirstAtLeast(kBladeRates, inputRate);
  u32 chosenRate = rate;

  i32 chosenBitRate = 0;
  if (mode == kVariableBitRate) {
    // In variable mode bitRate holds a quality, not kbit/s; BuildConfig passes it as vbrQuality.
    chosenBitRate = subFormat.quality != kNoQuality ? subFormat.quality : kDefaultQuality;
  } else {
    // Defaults to 64 kbit/s at MPEG-2 rates and 128 otherwise, then rounds up to a table entry:
    // 22050 Hz asked for 192 kbit/s keeps 192 from the table, then is capped at 160.
    chosenBitRate = rate < kMpeg1LowestRate ? 64 : 128;
    if (subFormat.kbps > 0) chosenBitRate = subFormat.kbps;
    chosenBitRate = lame ? FirstAtLeast(kLameBitRates, chosenBitRate)
                         : FirstAtLeast(kBladeBitRates, chosenBitRate);
    if (rate < kMpeg1LowestRate && chosenBitRate > kMpeg2HighestBitRate) {
      chosenBitRate = kMpeg2HighestBitRate;
    }
    // MPEG-1 has no bit rate this low; an MPEG-2.5 rate has.
    if (rate >= kMpeg1LowestRate && chosenBitRate < kMpeg1LowestBitRate) {
      // Only the LAME table goes below 32 kbit/s, so e.g. 44100 Hz at 8 kbit/s becomes 8000 Hz at
      // 8 kbit/s.
      chosenRate = lame ? kLameRates[0] : kBladeRates[0];
    }
  }

  sampleRate = chosenRate;
  channels = inputChannels;
  bitRate = chosenBitRate;
  return kOk;
}

ResultCode BladeEncoder::SetupStream(u32 inputRate, const SubFormat& subFormat, u32 inputChannels,
                                     WriterVariant writerVariant) {
  return Setup(inputRate, subFormat, inputChannels, ModeFromVariant(writerVariant));
}

void BladeEncoder::BuildConfig(BladeConfig* config) const {
  // Zeroing leaves every unset field, the reserved bytes and quality included, at 0.
  std::memset(config, 0, sizeof *config);
  const bool mono = channels == 1;
  if (libraryKind != kLameLibrary) {
    BladeClassicConfig& classic = config->classic;
    classic.configKind = kBladeConfigClassic;
    classic.sampleRate = sampleRate;
    classic.mode = static_cast<u8>(mono ? kBladeModeMono : kBladeModeStereo);
    classic.bitRate = static_cast<u16>(bitRate);
    return;
  }

  BladeLameConfig& lame = config->lame;
  const bool lowRate = sampleRate < kMpeg1LowestRate;
  lame.configKind = kBladeConfigLame;
  lame.structVersion = 1;
  lame.structSize = kBladeConfigSize;
  lame.sampleRate = sampleRate;
  lame.outputRate = 0;
  // The LAME form gets joint stereo for two channels; the classic form plain stereo.
  lame.mode = mono ? kBladeModeMono : kBladeModeJointStereo;
  if (mode == kConstantBitRate) {
    lame.bitRate = static_cast<u32>(bitRate);
    lame.maxBitRate = static_cast<u32>(bitRate);
  } else {
    // Average and variable modes give a range instead: 8-160 kbit/s at MPEG-2 rates, 32-320
    // otherwise.
    lame.bitRate = lowRate ? 8 : 32;
    lame.maxBitRate = lowRate ? 160 : 320;
  }
  lame.preset = kBladePresetHigh;
  lame.mpegVersion = lowRate ? kBladeMpeg2 : kBladeMpeg1;
  // The library reserves the first frame for the header it writes into the
  // finished file; a stream keeps no such place.
  lame.writeVbrHeader = writeVbrHeader != nullptr && !streaming ? 1 : 0;
  lame.enableVbr = mode != kConstantBitRate ? 1 : 0;
  lame.vbrQuality = mode == kVariableBitRate ? bitRate : 0;
  // kbit/s to bit/s: 128 becomes 128000.
  lame.averageBitRate = mode == kAverageBitRate ? static_cast<u32>(bitRate) * 1000u : 0;
  lame.vbrMethod = mode == kAverageBitRate ? kBladeVbrAbr : kBladeVbrDefault;
  lame.disableReservoir = 1;
}

ResultCode BladeEncoder::Start(platform::FileHandle /*file*/) {
  if (library == nullptr || streamOpen_) return kInvalidSequence;
  BladeConfig config;
  BuildConfig(&config);
  u32 samples = 0;
  u32 size = 0;
  // initStream reports the samples per chunk across all channels and the output buffer size, and
  // stores the stream handle.
  if (initStream(&config, &samples, &size, &stream) != kBladeOk) return kUnsupportedDataFormat;
  streamOpen_ = true;

  // Per channel: 2304 samples reported for stereo give 1152.
  chunkSamples = channels != 0 ? samples / channels : 0;
  // A library that asks for no samples per chunk could never be fed.
  if (chunkSamples == 0 || size == 0) {
    closeStream(stream);
    streamOpen_ = false;
    return kUnsupportedDataFormat;
  }
  const u64 inputBytes =
      u64{chunkSamples} * channels * (HasFloatInput() ? sizeof(float) : sizeof(i16));
  // Both buffers are capped at 64 MiB, checked in 64 bits before any allocation.
  if (inputBytes > kMaxChunkBytes || size > kMaxChunkBytes) {
    closeStream(stream);
    streamOpen_ = false;
    return kOutOfMemory;
  }
  outputSize = size;
  output.reset(new (std::nothrow) u8[outputSize]);
  const size_t inputSamples = size_t{chunkSamples} * channels;
  if (HasFloatInput()) {
    floatInput.reset(new (std::nothrow) float[inputSamples]);
  } else {
    pcmInput.reset(new (std::nothrow) i16[inputSamples]);
  }
  // Only the buffer for the library's input form is allocated, so one of the two is null here even
  // on success.
  if (!output || (!floatInput && !pcmInput)) {
    closeStream(stream);
    streamOpen_ = false;
    FreeBuffers();
    return kOutOfMemory;
  }
  // fill counts samples per channel already in the current chunk.
  fill = 0;
  return kOk;
}

ResultCode BladeEncoder::Feed(float* const* samples, u32 frames, Quantizer* quantizer,
                              platform::FileHandle file) {
  // The quantizer is needed only for the 16-bit path.
  if (!streamOpen_ || (!HasFloatInput() && quantizer == nullptr)) return kInvalidSequence;
  u32 done = 0;
  while (done < frames) {
    // Takes what fits in the chunk: with 1152 per chunk, fill 1000 and 500 frames, 152 go now, the
    // chunk is encoded, then 348 follow.
    const u32 count = std::min(frames - done, chunkSamples - fill);
    if (HasFloatInput()) {
      for (u32 c = 0; c < channels; ++c) {
        const float* in = samples[c] + done;
        float* out = floatInput.get() + size_t{c} * chunkSamples + fill;
        // Clipped to full scale, then scaled to the 16-bit range.
        for (u32 i = 0; i < count; ++i) out[i] = WithinFullScale(in[i]) * 32768.0f;
      }
    } else {
      // Interleaved, so the chunk's next free slot is fill times channels.
      i16* out = pcmInput.get() + size_t{fill} * channels;
      for (u32 i = 0; i < count; ++i) {
        for (u32 c = 0; c < channels; ++c) {
          *out++ =
              static_cast<i16>(quantizer->Quantize(static_cast<int>(c), samples[c][done + i], 16));
        }
      }
    }
    fill += count;
    done += count;
    if (fill == chunkSamples) {
      // fill is reset before encoding, so a failed chunk is dropped, not retried.
      fill = 0;
      const ResultCode result = EncodeChunk(chunkSamples, file);
      if (Failed(result)) return result;
    }
  }
  return kOk;
}

ResultCode BladeEncoder::EncodeChunk(u32 samples, platform::FileHandle file) {
  u32 bytes = 0;
  BladeError error;
  if (HasFloatInput()) {
    const float* left = floatInput.get();
    // Mono passes the same buffer as both channels.
    const float* right = channels > 1 ? left + chunkSamples : left;
    error = encodeChunkFloat(stream, samples, left, right, output.get(), &bytes);
  } else {
    // encodeChunk counts the samples of all channels together.
    error = encodeChunk(stream, samples * channels, pcmInput.get(), output.get(), &bytes);
  }
  if (error != kBladeOk) return kUnknownError;
  return WriteOutput(bytes, file);
}

ResultCode BladeEncoder::WriteOutput(u32 bytes, platform::FileHandle file) {
  // Never trust a count beyond the buffer the library was given.
  bytes = std::min(bytes, outputSize);
  if (bytes == 0) return kOk;
  u32 written = 0;
  return platform::FileWrite(file, output.get(), bytes, &written) && written == bytes
             ? kOk
             : kCantWriteFile;
}

ResultCode BladeEncoder::Finish(platform::FileHandle file) {
  if (!streamOpen_) return kInvalidSequence;
  ResultCode result = kOk;
  if (fill > 0) {
    const u32 samples = fill;
    fill = 0;
    result = EncodeChunk(samples, file);
  }
  // The stream is drained only if the last chunk succeeded, but closed and its buffers freed
  // either way.
  if (Succeeded(result)) {
    u32 bytes = 0;
    if (deinitStream(stream, output.get(), &bytes) != kBladeOk) {
      result = kUnknownError;
    } else {
      result = WriteOutput(bytes, file);
    }
  }
  closeStream(stream);
  streamOpen_ = false;
  FreeBuffers();
  return result;
}

ResultCode BladeEncoder::WriteVbrHeader(const char* path, bool* rewritten) {
  *rewritten = false;
  if (writeVbrHeader == nullptr) return kOk;
  // "Invalid parameters" means there was no header to write (a classic
  // stream, or a bit rate too low for one): the file is complete without it.
  // Any other failure happened while the file was being rewritten (its
  // first frame could not be read back or written), and the file is
  // incomplete.
  const BladeError error = writeVbrHeader(path != nullptr ? path : "");
  *rewritten = error == kBladeOk;
  // Only kBladeOk sets rewritten; kBladeWriteFailed, like any code but these two, gives
  // kCantWriteFile.
  return error == kBladeOk || error == kBladeInvalidParameters ? kOk : kCantWriteFile;
}

void BladeEncoder::Unload() {
  // closeStream lives in the library, so the stream is closed before ReleaseLibrary.
  if (streamOpen_) closeStream(stream);
  streamOpen_ = false;
  FreeBuffers();
  ReleaseLibrary();
  libraryKind = kNoLibrary;
  initStream = nullptr;
  encodeChunk = nullptr;
  encodeChunkFloat = nullptr;
  deinitStream = nullptr;
  closeStream = nullptr;
  version = nullptr;
  writeVbrHeader = nullptr;
  flushNoGap = nullptr;
}

void BladeEncoder::FreeBuffers() {
  output.reset();
  floatInput.reset();
  pcmInput.reset();
}

}  // namespace audio
