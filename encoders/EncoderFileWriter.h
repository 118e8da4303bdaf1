// The base of the writers whose encoder lives in a library loaded for the
// duration of one conversion: it tells the chain which rate the encoder takes
// and runs the transfer through the writer's encoder adapter.
#pragma once

#include <vector>

#include "core/FileWriterSink.h"
#include "encoders/EncoderAdapter.h"

namespace audio {

class EncoderFileWriter : public FileWriterSink {
 public:
  // `encoder` is a member of the derived writer; it is only used from
  // AcceptInput, Run and Write, never while either object is being built or
  // destroyed.
  EncoderFileWriter(FileHandle file, const char* path, const WriterSettings& settings,
                    const FileFormatDesc* desc, EncoderAdapter& encoder);

  // Checks the sub-format and the channel count, loads the library and sets
  // the encoder up for that stream: `*accepted` is the rate it chose, which
  // the chain must deliver. The library stays loaded for Run.
  [[nodiscard]] ResultCode AcceptInput(u32 streamRate, u32 streamChannels, u32* accepted) override;
  // The encoder does most of a conversion's work.
  bool WantsInputReadAhead() const override { return true; }

  // Counts the frames and feeds them to the encoder.
  [[nodiscard]] ResultCode Write(float** channels, u32 frames) override;
  // Sets the encoder up unless AcceptInput did, starts it, pulls the stream
  // through it, finishes it, completes the file and unloads the library. A
  // stream at a rate the encoder does not take is refused: the chain in
  // front of the writer resamples. The library is released on every path
  // once it was loaded.
  [[nodiscard]] ResultCode Run() override;

 protected:
  // What the writer does to the output once the encoder has finished, before
  // the library is unloaded.
  [[nodiscard]] virtual ResultCode CompleteFile() { return kOk; }
  // The tag written before the stream of this run; empty when none was.
  const std::vector<u8>& tagHead() const { return tags_.head; }

 private:
  // Builds the tag blocks of this run under TagWriting::kAll.
  [[nodiscard]] ResultCode BuildTags();

  EncoderAdapter& encoder_;
  TagBlocks tags_;
  // Set by AcceptInput for the next Run: the stream the encoder was set up
  // for.
  bool accepted_ = false;
  u32 acceptedChannels_ = 0;
};

}  // namespace audio
