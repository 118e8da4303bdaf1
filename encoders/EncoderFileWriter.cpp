/*
 * Drives one conversion through an encoder adapter. AcceptInput checks the sub-format and channel
 * count, then has the adapter load its library and choose a rate. Run re-checks the format and
 * sets up again unless an earlier AcceptInput matched the current channel count. It refuses a rate
 * the encoder did not choose, writes any head tag, starts the encoder and pulls the stream through
 * Write. It then finishes the encoder, writes any tail tag, completes the file and unloads.
 */
#include "encoders/EncoderFileWriter.h"

namespace audio {

EncoderFileWriter::EncoderFileWriter(FileHandle file, const char* path,
                                     const WriterSettings& settings, const FileFormatDesc* desc,
                                     EncoderAdapter& encoder)
    : FileWriterSink(file, path, settings, desc), encoder_(encoder) {}

ResultCode EncoderFileWriter::AcceptInput(u32 streamRate, u32 streamChannels, u32* accepted) {
  // Cleared first, so a failed check or setup leaves the next Run to set the encoder up again.
  accepted_ = false;
  // The checks of CheckFormat, in its order, ahead of loading the library.
  if (subFormatEntry() == nullptr) return kUnsupportedDataFormat;
  if (static_cast<i32>(streamChannels) < GetMinChannels() ||
      static_cast<i32>(streamChannels) > GetMaxChannels()) {
    return kUnsupportedChannelFormat;
  }
  const ResultCode result =
      encoder_.SetupStream(streamRate, *subFormatEntry(), streamChannels, desc()->writerVariant);
  if (Failed(result)) return result;
  accepted_ = true;
  acceptedChannels_ = streamChannels;
  *accepted = encoder_.sampleRate;
  return kOk;
}

ResultCode EncoderFileWriter::Write(float** samples, u32 frames) {
  // Counted before feeding, so refused frames are counted as well.
  writtenFrames += frames;
  return encoder_.Feed(samples, frames, quantizer.get(), file());
}

ResultCode EncoderFileWriter::BuildTags() {
  tags_.head.clear();
  tags_.tail.clear();
  if (tagWriting() != TagWriting::kAll || tagBlockBuilder() == nullptr) return kOk;
  const char* texts[kTagCount];
  for (int i = 0; i < kTagCount; ++i) {
    const char* text = GetTag(i);
    // An empty tag text reaches the builder as null, the same as a missing tag.
    texts[i] = text != nullptr && text[0] != '\0' ? text : nullptr;
  }
  return tagBlockBuilder()(texts, &tags_) ? kOk : kOutOfMemory;
}

ResultCode EncoderFileWriter::Run() {
  ResultCode result = CheckFormat();
  if (Failed(result)) {
    accepted_ = false;
    encoder_.Unload();
    return result;
  }
  // A setup from AcceptInput is reused only when it was made for the channel count the chain now
  // delivers.
  if (!accepted_ || acceptedChannels_ != static_cast<u32>(channels)) {
    u32 accepted = 0;
    result = AcceptInput(rate, static_cast<u32>(channels), &accepted);
    if (Failed(result)) return result;
  }
  // Consumed here, so a later Run sets up again unless AcceptInput runs first.
  accepted_ = false;
  // For example, an encoder that chose 48000 Hz for a 44100 Hz stream is refused here; the chain
  // in front must deliver the chosen rate.
  if (encoder_.sampleRate != rate) {
    encoder_.Unload();
    return kUnsupportedDataFormat;
  }

  if (!CreateQuantizer(static_cast<u32>(channels), rate)) {
    encoder_.Unload();
    return kOutOfMemory;
  }
  result = BuildTags();
  if (Succeeded(result) && !tags_.head.empty()) {
    result = WriteBytes(tags_.head.data(), static_cast<u32>(tags_.head.size()));
  }
  if (Failed(result)) {
    encoder_.Unload();
    return result;
  }
  encoder_.streaming = streaming();
  result = encoder_.Start(file());
  if (Failed(result)) {
    encoder_.Unload();
    return result;
  }

  // Finish runs even when the transfer failed, so the encoder stream is closed; the first failure
  // is the one returned.
  result = PullSink::Run();
  const ResultCode finished = encoder_.Finish(file());
  if (!Failed(result)) result = finished;
  if (!Failed(result) && !tags_.tail.empty()) {
    result = WriteBytes(tags_.tail.data(), static_cast<u32>(tags_.tail.size()));
  }

  // Runs before Unload, so a derived writer can still call into the library.
  const ResultCode completed = CompleteFile();
  if (!Failed(result)) result = completed;
  encoder_.Unload();
  return result;
}

}  // namespace audio
