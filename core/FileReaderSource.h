// The base of every file reader: owns the input file, reads blocks of stored
// samples and delivers them downstream as planar floats.
#pragma once

#include <memory>

#include "core/ChannelBuffers.h"
#include "core/FileFormatDesc.h"
#include "core/FramedStreamInfo.h"
#include "core/TaggedSource.h"

namespace audio {

class FileReaderSource : public TaggedSource {
 public:
  // Takes ownership of `file`. Sets tag 11 to `path` and the title (tag 0) to
  // the file name without its directory and last extension.
  FileReaderSource(FileHandle file, const char* path, const FileFormatDesc* desc);
  ~FileReaderSource() override;

  [[nodiscard]] ResultCode Start() override;
  [[nodiscard]] ResultCode Process() override;
  u32 Seek(u32 frame) override;
  // The stored width for 8-, 16- and 24-bit integer samples, whose floats
  // map back to the stored integers exactly; 0 for every other format.
  int ExactIntegerBits() override;
  // "reader:    " with the format's description and the stream it delivers.
  std::string Describe() override;

  // Parses the header: sets channels, rate, frames, sampleFormat,
  // bitsPerSample, dataOffset, bigEndian, unsignedSamples; may set the
  // channel mask, blockFrames and tags.
  [[nodiscard]] virtual ResultCode Open() = 0;
  // Hands `frames` frames of the channel buffers downstream, and sends
  // EndOfStream after the last of them.
  [[nodiscard]] virtual ResultCode Deliver(u32 frames);

  // Fills `*info` after Open; false for a reader of plain samples.
  virtual bool DescribeFramedStream(FramedStreamInfo* /*info*/) const { return false; }

  // After Open: the coded bit rate in bit/s, averaged over the stream where
  // it varies; 0 for plain samples or when not known. Known from opening,
  // without the walk over the frames that DescribeFramedStream makes.
  virtual u32 CodedBitRate() const { return 0; }

  // Sets bitsPerSample from sampleFormat; kUnsupportedDataFormat otherwise.
  [[nodiscard]] ResultCode SetBitsFromSampleFormat();

  // After Open: the frames the header announced when the file holds fewer (a
  // file cut short, as a broken download leaves it), else 0 (the file holds
  // them all, or its header announces no length). Reading delivers `frames`,
  // what the file holds; tools tell the user that the rest is missing.
  u64 announcedFrames() const { return announcedFrames_; }

  const FileFormatDesc* desc() const { return desc_; }
  FileHandle file() const { return file_.Get(); }
  float** channelBuffers() const { return buffers_.get(); }

  // Why Open refused the file, in a few words ("data chunk before fmt
  // chunk"), for people reading a tool's messages; empty when it did not or
  // gave no reason. The result code stays the only answer of a conversion.
  const char* refusal() const { return refusal_; }
  // Sets the refusal reason, printf-style, cut to fit.
  void SetRefusal(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  // The system's reason for the first read of the input that failed (not the
  // end of the file: a failed read ends the conversion with
  // kCantReadFile), for people reading a tool's messages; empty when none
  // failed.
  const char* readFailure() const {
    return readFailure_;
  }
  // Keeps the text of the system error `error` (platform::LastFileError) as
  // the read failure, unless one is kept already; gives kCantReadFile.
  [[nodiscard]] ResultCode ReadFailed(int error);

  const char* sampleFormat = "";
  bool bigEndian = false;
  bool unsignedSamples = false;
  u32 dataOffset = 0;
  u64 bytePosition = 0;  // beyond 4 GiB in an RF64 file
  i32 bitsPerSample = 0;
  u32 remaining = 0;

 protected:
  // Allocates the channel buffers for channels x blockFrames; readers that
  // replace Start use it. Refuses sizes that would not fit in memory.
  [[nodiscard]] ResultCode AllocateChannelBuffers();

  // Open records what its header announced once `frames` holds what the
  // file has; an announcement of no more than that records nothing.
  void SetAnnouncedFrames(u64 announced) {
    announcedFrames_ = announced > frames ? announced : 0;
  }

 private:
  const FileFormatDesc* desc_;
  platform::ScopedFile file_;
  std::unique_ptr<u8[]> readBuffer_;
  bool untilEndOfFile_ = false;
  u64 announcedFrames_ = 0;
  char refusal_[120] = {};
  char readFailure_[120] = {};
  ChannelBuffers buffers_;
};

}  // namespace audio
