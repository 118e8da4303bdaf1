// The base of every file writer: owns the output file, validates the stream
// against its descriptor and stores planar float blocks as interleaved
// samples.
#pragma once

#include <memory>
#include <optional>

#include "core/FileFormatDesc.h"
#include "core/PullSink.h"
#include "core/SampleFormat.h"
#include "core/TagWriting.h"

namespace audio {

// The sub-format a writer uses when none is asked for: "PCM 16-bit" if its
// list holds it, else the middle entry of the list; null for an empty list.
const SubFormat* DefaultSubFormat(const SubFormat* list);

class FileWriterSink : public PullSink {
 public:
  // Takes ownership of `file`. A null `settings.subFormat` chooses the
  // descriptor's default (DefaultSubFormat); an entry of another list is
  // refused by CheckFormat.
  FileWriterSink(FileHandle file, const char* path, const WriterSettings& settings,
                 const FileFormatDesc* desc);
  ~FileWriterSink() override;

  ResultCode Write(float** channels, u32 frames) override;

  // Fill the stream values from the upstream when they are not known yet; 0
  // without an upstream.
  u32 GetAnnouncedFrames();
  u32 GetChannels();
  u32 GetRate();
  // The upstream's tag, or null; null for every text tag under
  // TagWriting::kNone.
  const char* GetTag(int index);

  int GetMinChannels() const { return desc_->minChannels; }
  int GetMaxChannels() const { return desc_->maxChannels; }

  // Checks the sub-format and the channel range; caches the upstream format.
  [[nodiscard]] ResultCode CheckFormat();
  // Creates the quantizer and the out buffer for the PCM Write.
  [[nodiscard]] ResultCode Prepare();
  // Replaces the quantizer by one of the writer's mode. False when none
  // could be made.
  bool CreateQuantizer(u32 channelCount, u32 sampleRate);
  // The upstream's exact integer width when this writer stores integers at
  // least as wide, so that it copies the samples instead of quantizing them
  // (the stream then kept its rate and channels); 0 otherwise.
  int ExactCopyBits();

  // The rate the writer stores a stream of `streamRate` Hz and `streamChannels` channels
  // at, in `*accepted`, asked once the chain before it is built: a writer
  // that takes another rate gets a resampler in front of it. It may load
  // what it needs to answer (an encoder library) and keep it for Run.
  [[nodiscard]] virtual ResultCode AcceptInput(u32 streamRate, u32 streamChannels, u32* accepted) {
    (void)streamChannels;
    *accepted = streamRate;
    return kOk;
  }
  // True when the writer does most of the work of its chain itself, so that
  // the stages before it are best run on another thread.
  virtual bool WantsInputReadAhead() const { return false; }
  // The quantizer's line and the writer's, as its chain is linked now.
  std::string Describe();

  // Ends the output once the run is over: flushes it to stable storage when
  // `complete` (and OutputSync is on) and closes it. kCantWriteFile when
  // either fails, for the file may then be incomplete on disk; errno (or the
  // last Windows error) says why. Later calls return the first call's
  // result. A writer destroyed without it closes the file unchecked.
  [[nodiscard]] ResultCode CloseOutput(bool complete);

  // Whether CloseOutput flushes a complete output to stable storage (on by
  // default), for the whole process: a caller who accepts losing outputs
  // that were reported written when the machine fails may turn it off.
  static void SetOutputSync(bool sync);
  static bool OutputSync();

  // Set before Run when the output cannot seek back (a pipe): the writer then
  // writes a form that needs no going back, with the lengths left open. Only
  // a writer whose descriptor says it streams is asked to.
  void SetStreaming(bool streaming) { streaming_ = streaming; }
  bool streaming() const { return streaming_; }

  // Which tags the writer stores (kClassic unless set), and the builder of
  // the blocks an encoding writer puts around its stream (null: none).
  void SetTagWriting(TagWriting mode, TagBlockBuilder builder) {
    tagWriting_ = mode;
    tagBlockBuilder_ = builder;
  }
  TagWriting tagWriting() const { return tagWriting_; }
  TagBlockBuilder tagBlockBuilder() const { return tagBlockBuilder_; }

  const FileFormatDesc* desc() const { return desc_; }
  FileHandle file() const { return file_.Get(); }
  // The chosen sub-format's name; empty when it is not in the descriptor's
  // list.
  const char* subFormat() const { return subFormat_ != nullptr ? subFormat_->name : ""; }
  // The descriptor's entry of the chosen sub-format; null when it is not in
  // its list (CheckFormat refuses it then).
  const SubFormat* subFormatEntry() const { return subFormat_; }
  // The sample format the chosen entry stores; unset for an encoder's entry
  // or one that is not in the list.
  std::optional<SampleFormat> storedFormat() const {
    return subFormat_ != nullptr ? subFormat_->sampleFormat : std::nullopt;
  }
  // The quantizer mode the writer was given.
  int quantizerMode() const { return quantizerMode_; }
  // Changes the mode before Run, for a writer whose caller decides it only
  // once the samples start.
  void SetQuantizerMode(int mode) { quantizerMode_ = mode; }

  i32 channels = 0;
  u32 rate = 0;
  u32 blockFrames = 0;
  u32 samplesPerBlock = 0;
  u32 bytesPerSample = 0;
  bool bigEndian = false;
  bool unsignedSamples = false;

 protected:
  // Writes raw bytes at the current position; kCantWriteFile on failure.
  [[nodiscard]] ResultCode WriteBytes(const void* data, u32 size);
  // Makes Write gather the samples of several blocks, up to about `bytes`,
  // and write them in one piece (after Prepare). The writer then calls
  // FlushSamples once the pump ends, whatever its result, before it looks at
  // the file's position or writes anything else.
  [[nodiscard]] ResultCode GatherSamples(u32 bytes);
  // Writes the gathered samples; kCantWriteFile on failure, and the samples
  // that did not reach the file are dropped.
  [[nodiscard]] ResultCode FlushSamples();
  // Closes the output before the writer is destroyed (an encoder library may
  // need to reopen the finished file), flushed as CloseOutput says;
  // file() is invalid afterwards.
  [[nodiscard]] ResultCode CloseFile() { return CloseOutput(true); }

 private:
  void FetchFormat();

  bool formatFetched_ = false;
  bool closed_ = false;
  ResultCode closeResult_ = kOk;

  bool streaming_ = false;
  TagWriting tagWriting_ = TagWriting::kClassic;
  TagBlockBuilder tagBlockBuilder_ = nullptr;

  const FileFormatDesc* desc_;
  platform::ScopedFile file_;
  // An entry of desc_->subFormats, or null.
  const SubFormat* subFormat_ = nullptr;
  int quantizerMode_ = kDefaultQuantizerMode;
  SampleFormat format_ = SampleFormat::kPcm16;
  int copyBits_ = 0;
  std::unique_ptr<u8[]> outBuffer_;
  // Bytes of outBuffer_, and of one block of samples in it.
  u32 bufferBytes_ = 0;
  u32 blockBytes_ = 0;
  // Converted bytes not written yet (GatherSamples).
  u32 gathered_ = 0;
  bool gather_ = false;
};

}  // namespace audio
