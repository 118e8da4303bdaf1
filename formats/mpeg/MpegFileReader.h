// Reads MPEG audio files, elementary streams and MPEG-1 system streams, and
// decodes them with the library's own decoder.
#pragma once

#include <memory>

#include "core/ChannelBuffers.h"
#include "core/FileReaderSource.h"
#include "decoder/BitStreamInput.h"
#include "decoder/MpegAudioDecoder.h"
#include "decoder/SplitFrameDecoder.h"
#include "formats/mpeg/XingHeader.h"

namespace audio {

class MpegFileReader : public FileReaderSource {
 public:
  // Reads nothing yet: like every reader, it reads its file in Open, which
  // can report a failure.
  MpegFileReader(FileHandle file, const char* path, const FileFormatDesc* desc);
  ~MpegFileReader() override;

  // Finds the audio region between the tag blocks (reading the tags and the
  // encoder gap on the way) or prepares the system-stream demultiplexer, as
  // the descriptor's readerVariant says; then counts the whole stream once:
  // length, rate, channel count, stream type.
  [[nodiscard]] ResultCode Open() override;
  [[nodiscard]] ResultCode Start() override;
  // Decodes one frame and hands it downstream.
  [[nodiscard]] ResultCode Process() override;

  // True while a worker thread decodes ahead of the synthesis (started by
  // Start when DecodeOnWorker asked for it).
  bool splitsDecoding() const { return splitting_; }
  bool CanDecodeOnWorker() const override { return true; }
  void DecodeOnWorker(bool on) override { decodeOnWorker_ = on; }

  // Folds a stereo stream into one channel in the decoder, before its
  // synthesis filter bank, where the mean costs half of what two syntheses
  // and a later mix would. The reader then has one channel. Call between
  // Open and Start; false, and nothing changes, unless the stream is stereo.
  bool MixToMono();
  bool MixToMonoBeforeSynthesis() override { return MixToMono(); }
  bool mixesToMono() const { return decoder_ && decoder_->mixToMono(); }
  // The reader's line, and the decoder's when it mixes to one channel.
  std::string Describe() override;

  // The figures of the stream that tools show, read from the frame headers
  // and the Xing/Info header.
  bool DescribeFramedStream(FramedStreamInfo* info) const override;
  u32 CodedBitRate() const override { return averageBitRate_; }

  bool isSystemStream() const { return isSystemStream_; }
  // Samples of encoder delay and padding that are not audio; 0 without a
  // Xing/Info header and for system streams.
  u32 gapSamples() const { return gapSamples_; }
  // The decoded samples dropped before the first delivered one.
  u32 leadingSkip() const { return leadingSkip_; }
  // The audio bytes of an elementary stream (zero for system streams).
  u32 regionStart() const { return regionStart_; }
  u32 regionLength() const { return regionLength_; }
  // The Xing/Info header found in the first frame, and where that frame
  // starts in the file.
  const XingGap& xingGap() const { return xingGap_; }
  u32 xingFrameStart() const { return xingFrameStart_; }

 private:
  // Creates the bit source over the audio and the decoder over it.
  void CreateDecoder();
  // Narrows [0, file size) to the frames and reads the tags and the gap.
  void FindAudioRegion();
  // Ends the worker thread, if one runs: the decoder is ours again.
  void StopSplit();

  std::unique_ptr<BitStreamInput> input_;
  std::unique_ptr<MpegAudioDecoder> decoder_;
  // Declared after the decoder, which it uses, so that it goes first.
  std::unique_ptr<SplitFrameDecoder> split_;
  bool splitting_ = false;
  bool decodeOnWorker_ = false;
  bool isSystemStream_ = false;
  u32 gapSamples_ = 0;
  u32 leadingSkip_ = 0;
  u32 skipLeft_ = 0;
  // The first read of the tag scanners that failed (platform::LastFileError).
  int scanError_ = 0;
  u32 regionStart_ = 0;
  u32 regionLength_ = 0;
  XingGap xingGap_;
  // The frame that holds the Xing/Info header is not part of the region.
  bool headerFrameSkipped_ = false;
  u32 xingFrameStart_ = 0;
  // The audio bytes over the time they hold, in bit/s (CodedBitRate).
  u32 averageBitRate_ = 0;
  ChannelBuffers frameBuffers_;
};

// Creates an MpegFileReader that owns `file`; null when out of memory.
FileReaderSource* OpenMpegReader(FileHandle file, const char* path, const FileFormatDesc* desc);

}  // namespace audio
