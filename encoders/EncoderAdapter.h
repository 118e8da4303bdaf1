// What an encoder writer needs from its adapter to an encoder library loaded
// at run time (set up, start, feed, finish, unload), and what every adapter
// holds: the stream it chose and the loaded library. Each adapter takes the
// file, the quantizer and the writer variant it is handed and ignores what
// its library has no use for.
#pragma once

#include "core/FileFormatDesc.h"
#include "core/Quantizer.h"
#include "core/ResultCode.h"
#include "core/Types.h"
#include "platform/File.h"
#include "platform/Module.h"

namespace audio {

class EncoderAdapter {
 public:
  virtual ~EncoderAdapter() = default;

  // Loads the library and chooses sampleRate and bitRate for a stream of
  // `inputRate` Hz, `subFormat` and the descriptor's `writerVariant`.
  // Nothing stays loaded when it fails.
  [[nodiscard]] virtual ResultCode SetupStream(u32 inputRate, const SubFormat& subFormat,
                                               u32 inputChannels, WriterVariant writerVariant) = 0;
  // Opens the encoder stream for the output `file`.
  [[nodiscard]] virtual ResultCode Start(platform::FileHandle file) = 0;
  // Adds `frames` planar samples of every channel.
  [[nodiscard]] virtual ResultCode Feed(float* const* samples, u32 frames, Quantizer* quantizer,
                                        platform::FileHandle file) = 0;
  // Encodes what is still buffered and closes the encoder stream.
  [[nodiscard]] virtual ResultCode Finish(platform::FileHandle file) = 0;
  // Closes a stream left open and releases the library.
  virtual void Unload() = 0;

  // The rate chosen for the encoder, which the writer's input must arrive at.
  u32 sampleRate = 0;
  // The input channel count (1 or 2).
  u32 channels = 0;
  // kbit/s; the quality level 0-9 for a variable MP3 bit rate.
  i32 bitRate = 0;
  // The output cannot seek back: no header the library would rewrite once
  // the stream ends.
  bool streaming = false;
  // The loaded encoder library, or null.
  platform::ModuleHandle library = nullptr;

 protected:
  // An entry point of the loaded library, or null when it lacks it.
  template <typename Function>
  Function EntryPoint(const char* name) const {
    return reinterpret_cast<Function>(platform::FindSymbol(library, name));
  }
  void ReleaseLibrary() {
    if (library != nullptr) platform::FreeModule(library);
    library = nullptr;
  }
};

}  // namespace audio
