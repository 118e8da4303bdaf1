// The MP2 writer's adapter to a toolame-interface encoder library: loads the
// library, chooses the encoder's rate and bit rate and passes it the samples
// one 1152-sample frame at a time. The library writes the output file itself.
#pragma once

#include "core/ResultCode.h"
#include "encoders/EncoderAdapter.h"
#include "encoders/TooLameInterface.h"
#include "platform/File.h"
#include "platform/Module.h"

namespace audio {

class TooLameEncoder final : public EncoderAdapter {
 public:
  static constexpr const char* kLibraryName = "tooLameF.dll";

  TooLameEncoder();
  // Closes an encoder left open and unloads the library.
  ~TooLameEncoder() override;
  TooLameEncoder(const TooLameEncoder&) = delete;
  TooLameEncoder& operator=(const TooLameEncoder&) = delete;

  // Loads the library and chooses sampleRate and bitRate for a stream of
  // `inputRate` Hz. Nothing stays loaded when it fails.
  [[nodiscard]] ResultCode Setup(u32 inputRate, const SubFormat& subFormat, u32 inputChannels);
  // Setup; the one MP2 descriptor has no variants to tell apart.
  [[nodiscard]] ResultCode SetupStream(u32 inputRate, const SubFormat& subFormat, u32 inputChannels,
                                       WriterVariant writerVariant) override;
  // The record toolameInit gets.
  void BuildConfig(platform::FileHandle file, TooLameConfig* config) const;
  // Opens the encoder on the output file.
  [[nodiscard]] ResultCode Start(platform::FileHandle file) override;
  // Adds `frames` planar samples of every channel, limited to full scale,
  // encoding each full frame; the library writes the file itself.
  [[nodiscard]] ResultCode Feed(float* const* samples, u32 frames, Quantizer* quantizer,
                                platform::FileHandle file) override;
  // Encodes the partial frame padded with silence and closes the encoder.
  [[nodiscard]] ResultCode Finish(platform::FileHandle file) override;
  void Unload() override;

  bool IsOpen() const { return encoder != nullptr; }

  // sampleRate, bitRate, channels and library are the adapter's.
  TooLameHandle encoder = nullptr;
  TooLameInitFunction init = nullptr;
  TooLameEncodeFrameFunction encodeFrame = nullptr;
  TooLameCloseFunction close = nullptr;
  u32 fill = 0;
  float frameBuffers[2][kTooLameFrameSamples] = {};
  const float* channelPointers[2];
};

}  // namespace audio
