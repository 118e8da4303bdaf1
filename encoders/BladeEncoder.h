// The MP3 writer's adapter to a BladeEnc-interface encoder library: loads the
// library, chooses the encoder's rate and bit rate, builds the configuration
// record and streams chunks of samples through it.
#pragma once

#include <memory>

#include "core/Quantizer.h"
#include "core/ResultCode.h"
#include "encoders/BladeEncInterface.h"
#include "encoders/EncoderAdapter.h"
#include "platform/File.h"
#include "platform/Module.h"

namespace audio {

class BladeEncoder final : public EncoderAdapter {
 public:
  enum Mode : u32 { kConstantBitRate = 0, kAverageBitRate = 1, kVariableBitRate = 2 };
  enum LibraryKind : u32 { kNoLibrary = 0, kLameLibrary = 1, kBladeLibrary = 2 };

  static constexpr const char* kLameLibraryName = "LAME_ENC.DLL";
  static constexpr const char* kBladeLibraryName = "BLADEENC.DLL";

  BladeEncoder() = default;
  // Closes a stream left open and unloads the library.
  ~BladeEncoder() override;
  BladeEncoder(const BladeEncoder&) = delete;
  BladeEncoder& operator=(const BladeEncoder&) = delete;

  // Loads the library and chooses sampleRate and bitRate for a stream of
  // `inputRate` Hz. Nothing stays loaded when it fails.
  [[nodiscard]] ResultCode Setup(u32 inputRate, const SubFormat& subFormat, u32 inputChannels,
                                 u32 requestedMode);
  // Setup with the mode of the descriptor's variant: 0 constant, 1 average,
  // anything else variable bit rate.
  [[nodiscard]] ResultCode SetupStream(u32 inputRate, const SubFormat& subFormat, u32 inputChannels,
                                       WriterVariant writerVariant) override;
  // The record beInitStream gets, in the form of the loaded library.
  void BuildConfig(BladeConfig* config) const;
  // Opens the encoder stream and allocates the chunk buffers; the encoded
  // bytes reach the file through Feed and Finish.
  [[nodiscard]] ResultCode Start(platform::FileHandle file) override;
  // Adds `frames` planar samples of every channel (floats limited to full
  // scale), encoding each full chunk and appending its bytes to `file`.
  [[nodiscard]] ResultCode Feed(float* const* samples, u32 frames, Quantizer* quantizer,
                                platform::FileHandle file) override;
  // Encodes the partial chunk, drains the encoder and closes the stream.
  [[nodiscard]] ResultCode Finish(platform::FileHandle file) override;
  // Lets the library complete the closed file at `path`, if it can; fails
  // with kCantWriteFile whenever the library had a header to write and did
  // not write it. `*rewritten` tells whether the library wrote to the file.
  [[nodiscard]] ResultCode WriteVbrHeader(const char* path, bool* rewritten);
  void Unload() override;

  bool HasFloatInput() const { return encodeChunkFloat != nullptr; }
  bool StreamOpen() const { return streamOpen_; }

  // sampleRate, channels, bitRate and library are the adapter's.
  u32 mode = kConstantBitRate;
  u32 libraryKind = kNoLibrary;
  BeInitStreamFunction initStream = nullptr;
  BeEncodeChunkFunction encodeChunk = nullptr;
  BeEncodeChunkFloatS16NIFunction encodeChunkFloat = nullptr;
  BeDeinitStreamFunction deinitStream = nullptr;
  BeCloseStreamFunction closeStream = nullptr;
  BeVersionFunction version = nullptr;
  BeWriteVBRHeaderFunction writeVbrHeader = nullptr;
  BeFlushNoGapFunction flushNoGap = nullptr;
  BladeStream stream = 0;
  u32 outputSize = 0;
  std::unique_ptr<u8[]> output;
  // One chunk: planar floats when the library takes them (channel c from
  // c * chunkSamples), else interleaved 16-bit integers.
  std::unique_ptr<float[]> floatInput;
  std::unique_ptr<i16[]> pcmInput;
  u32 chunkSamples = 0;
  u32 fill = 0;

 private:
  // Encodes the first `samples` samples per channel of the chunk buffer.
  [[nodiscard]] ResultCode EncodeChunk(u32 samples, platform::FileHandle file);
  [[nodiscard]] ResultCode WriteOutput(u32 bytes, platform::FileHandle file);
  void FreeBuffers();

  bool streamOpen_ = false;
};

}  // namespace audio
