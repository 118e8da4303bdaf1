// The MP2 writer's adapter to a toolame-interface encoder library: loads the
// library, chooses the encoder's rate and bit rate and passes it the samples
// one 1152-sample frame at a time. The library writes the output file itself.
#pragma once

#include "core/ResultCode.h"
#include "encoders/TooLameInterface.h"
#include "platform/File.h"
#include "platform/Module.h"

namespace audio {

class TooLameEncoder {
 public:
  static constexpr const char* kLibraryName = "tooLameF.dll";

  TooLameEncoder();
  // Closes an encoder left open and unloads the library.
  ~TooLameEncoder();
  TooLameEncoder(const TooLameEncoder&) = delete;
  TooLameEncoder& operator=(const TooLameEncoder&) = delete;

  // Loads the library and chooses sampleRate and bitRate for a stream of
  // `inputRate` Hz. Nothing stays loaded when it fails.
  ResultCode Setup(u32 inputRate, const char* subFormat, u32 inputChannels);
  // The record toolameInit gets.
  void BuildConfig(platform::FileHandle file, TooLameConfig* config) const;
  // Opens the encoder on the output file.
  ResultCode Start(platform::FileHandle file);
  // Adds `frames` planar samples of every channel, encoding each full frame.
  ResultCode Feed(float* const* samples, u32 frames);
  // Encodes the partial frame padded with silence and closes the encoder.
  ResultCode Finish();
  void Unload();

  bool IsOpen() const { return encoder != nullptr; }

  u32 sampleRate = 0;
  i32 bitRate = 0;
  u32 channels = 0;
  TooLameHandle encoder = nullptr;
  platform::ModuleHandle library = nullptr;
  TooLameInitFunction init = nullptr;
  TooLameEncodeFrameFunction encodeFrame = nullptr;
  TooLameCloseFunction close = nullptr;
  u32 fill = 0;
  float frameBuffers[2][kTooLameFrameSamples] = {};
  const float* channelPointers[2];
};

}  // namespace audio
