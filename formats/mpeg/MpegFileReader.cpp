#include "formats/mpeg/MpegFileReader.h"

#include <new>

#include "decoder/FrameHeader.h"
#include "formats/mpeg/FileBitStream.h"
#include "formats/mpeg/Id3v1Tag.h"
#include "formats/mpeg/Id3v2Tag.h"
#include "formats/mpeg/Lyrics3.h"
#include "formats/mpeg/MpegStreamFacts.h"
#include "formats/mpeg/SystemStreamDemux.h"
#include "formats/mpeg/TagBytes.h"
#include "formats/mpeg/XingHeader.h"

namespace audio {
namespace {

// Why the decoder found no frame in `input`: no frame header at all, a first
// frame that the end of the data cuts short, or headers that no frame after
// them confirms. Reads the input once more, from its start.
const char* WhyNoFrame(BitStreamInput& input) {
  input.Reset();
  u8 block[4096];
  u32 window = 0;
  u64 offset = 0;
  u64 firstEnd = 0;  // where the first header's frame ends; 0 before one is seen
  bool seen = false;
  for (u32 n; (n = input.ReadBytes(block, sizeof block)) > 0;) {
    for (u32 i = 0; i < n && !seen; ++i) {
      window = (window << 8) | block[i];
      FrameHeader header;
      if (offset + i >= 3 && (window & 0xFFE00000u) == 0xFFE00000u &&
          UnpackFrameHeader(window & 0x1FFFFFu, &header)) {
        seen = true;
        const u64 length = header.FrameBytes();
        firstEnd = length > 0 ? offset + i - 3 + length : 0;
      }
    }
    offset += n;
  }
  input.Reset();
  if (!seen) return "no MPEG audio frame header";
  if (firstEnd > offset) return "one frame header, its frame cut short by the end of the data";
  return "no frame header that the next frame confirms";
}

}  // namespace

MpegFileReader::MpegFileReader(FileHandle file, const char* path, const FileFormatDesc* desc)
    : FileReaderSource(file, path, desc),
      isSystemStream_(desc != nullptr && desc->readerVariant == kReaderSystemStream) {}

MpegFileReader::~MpegFileReader() {
  StopSplit();
}

void MpegFileReader::StopSplit() {
  if (split_) split_->Stop();
  splitting_ = false;
}

void MpegFileReader::CreateDecoder() {
  const u32 fileSize = FileSize32(file());
  if (isSystemStream_) {
    input_.reset(new (std::nothrow) SystemStreamDemux(file(), fileSize));
  } else {
    regionStart_ = 0;
    regionLength_ = fileSize;
    FindAudioRegion();
    input_.reset(new (std::nothrow) FileBitStream(file(), regionStart_, regionLength_));
  }
  if (input_) decoder_.reset(new (std::nothrow) MpegAudioDecoder(input_.get()));
  // A stream cut from a longer one starts with frames whose main data was
  // left behind: they stay in the time line, as silence, as players keep them.
  if (decoder_) decoder_->SetKeepLeadingFrames(true);
}

void MpegFileReader::FindAudioRegion() {
  const FileHandle handle = file();
  // ID3v1 first, so that ID3v2's values (whole texts, any script) replace
  // its 30-byte fields and it only fills the slots ID3v2 leaves empty.
  u32 end = ReadId3v1Tag(handle, regionStart_ + regionLength_, *this, &scanError_);
  end = FindLyrics3Start(handle, end, &scanError_);
  const u32 start = ReadId3v2Tag(handle, regionStart_, *this, &scanError_);
  regionStart_ = start;
  // Blocks that overlap (a tag at the end reaching into the one at the
  // start) leave no audio between them.
  if (end <= start) {
    regionLength_ = 0;
    return;
  }
  regionLength_ = end - start;

  const XingGap gap = ReadXingGap(handle, regionStart_, regionLength_, &scanError_);
  xingGap_ = gap;
  xingFrameStart_ = regionStart_ + gap.frameOffset;
  if (!gap.found) return;
  gapSamples_ = gap.Total();
  // The encoder's delay comes first, then the decoder's own; the padding
  // at the end covers the decoder delay, so the audio keeps its length.
  leadingSkip_ =
      gap.encoderDelay + (gap.padding < kLayer3DecoderDelay ? gap.padding : kLayer3DecoderDelay);
  // The frame that carries the header holds no audio.
  if (gap.frameBytes > 0 && gap.frameOffset < regionLength_ &&
      gap.frameBytes <= regionLength_ - gap.frameOffset) {
    const u32 skipped = gap.frameOffset + gap.frameBytes;
    regionStart_ += skipped;
    regionLength_ -= skipped;
    headerFrameSkipped_ = true;
  }
}

ResultCode MpegFileReader::Open() {
  SetAnnouncedFrames(0);
  averageBitRate_ = 0;
  if (!decoder_) CreateDecoder();
  if (scanError_ != 0) return ReadFailed(scanError_);
  if (!decoder_) return kUnknownError;
  StopSplit();
  decoder_->Restart();
  if (input_->ReadError() != 0) return ReadFailed(input_->ReadError());
  if (input_->AtEnd()) {
    SetRefusal("no audio bytes between the tags");
    return kNoAudioData;
  }

  u64 total = 0;
  u64 found = 0;
  u32 largest = 1;
  // The bytes from the first frame to the end of the last, for the average
  // bit rate.
  u64 firstByte = 0;
  u64 endByte = 0;
  for (;;) {
    const i32 n = decoder_->DecodeFrame(nullptr, false, 0);
    if (n <= 0) break;
    if (found == 0) firstByte = decoder_->frameOffset();
    const u64 frameEnd = decoder_->frameOffset() + decoder_->frameBytes();
    if (frameEnd > endByte) endByte = frameEnd;
    total += static_cast<u32>(n);
    ++found;
    if (static_cast<u32>(n) > largest) largest = static_cast<u32>(n);
  }
  const u64 decodedSamples = total;
  // The stream ended where a read failed, not where the file does.
  if (input_->ReadError() != 0) return ReadFailed(input_->ReadError());
  bool reachesEnd = true;
  u64 expected = 0;
  if (xingGap_.announcedFrames > 0) {
    // Damage in a stream that counts its frames: the count tells how many
    // the gaps lost. The header's frame is one of those decoded unless it
    // was cut away.
    expected = u64{xingGap_.announcedFrames} + (headerFrameSkipped_ ? 0 : 1);
    const i64 change = decoder_->SetAnnouncedFrames(expected);
    total = change < 0 && static_cast<u64>(-change) > total ? 0 : total + static_cast<u64>(change);
    // The frames that the count gave the gaps are the stream's too.
    const i64 frameChange = change / static_cast<i64>(largest);
    found = frameChange < 0 && static_cast<u64>(-frameChange) > found
                ? 0
                : found + static_cast<u64>(frameChange);
    reachesEnd = found >= expected;
  }
  // The padding lies at the end the header announces: a stream cut short of
  // it (a broken download) ends in audio, and loses only its start.
  const u64 gap = reachesEnd ? gapSamples_ : leadingSkip_;
  const i32 streamChannels = decoder_->maxChannels();
  const i32 streamRate = decoder_->sampleRate();
  if (total <= gap || streamChannels < 1 || streamRate < 1) {
    if (found > 0) {
      SetRefusal(total == 0 ? "frames, but none that decodes"
                            : "fewer samples than the encoder gap");
    } else {
      // The frame that holds the Xing/Info header was cut away before the
      // search.
      SetRefusal("%s%s", headerFrameSkipped_ ? "after the Xing/Info frame, " : "",
                 WhyNoFrame(*input_));
    }
    return kInvalidFile;
  }
  total -= gap;
  // Longer streams than a length can say are cut where the length ends.
  if (total >= kUnknownLength) total = kUnknownLength - 1;

  frames = static_cast<u32>(total);
  // A stream that ends before the count its header gave was cut short: the
  // header announced that count's samples, less the encoder's gap.
  if (!reachesEnd && expected * largest > gapSamples_) {
    SetAnnouncedFrames(expected * largest - gapSamples_);
  }
  if (endByte > firstByte && decodedSamples > 0) {
    const u64 bitRate = (endByte - firstByte) * 8 * static_cast<u64>(streamRate) / decodedSamples;
    averageBitRate_ = static_cast<u32>(bitRate < 0xFFFFFFFFu ? bitRate : 0xFFFFFFFFu);
  }
  blockFrames = largest;
  dataOffset = 0;
  channels = static_cast<u32>(streamChannels < MpegAudioDecoder::kMaxChannels
                                  ? streamChannels
                                  : MpegAudioDecoder::kMaxChannels);
  rate = static_cast<u32>(streamRate);
  sampleFormat = decoder_->streamType() != nullptr ? decoder_->streamType() : "MPEG";
  return kOk;
}

bool MpegFileReader::MixToMono() {
  if (!decoder_ || channels != 2) return false;
  decoder_->SetMixToMono(true);
  channels = 1;
  return true;
}

bool MpegFileReader::DescribeFramedStream(FramedStreamInfo* info) const {
  *info = FramedStreamInfo();
  info->systemStream = isSystemStream_;
  if (isSystemStream_) return true;
  WalkMpegFrames(file(), regionStart_, regionLength_, info);
  if (xingGap_.found) ReadGapHeaderCounts(file(), xingFrameStart_, xingGap_.frameBytes, info);
  info->encoderDelay = xingGap_.encoderDelay;
  info->padding = xingGap_.padding;
  return true;
}

std::string MpegFileReader::Describe() {
  std::string lines = FileReaderSource::Describe();
  if (mixesToMono()) lines += "\ndecoder:   2 to 1 channels, mixed before synthesis";
  return lines;
}

ResultCode MpegFileReader::Start() {
  frameBuffers_.Free();
  if (!decoder_ || channels < 1 || channels > MpegAudioDecoder::kMaxChannels) {
    return kInvalidSequence;
  }
  const ResultCode result =
      frameBuffers_.Allocate(static_cast<int>(channels), MpegAudioDecoder::kMaxFrameSamples);
  if (Failed(result)) return kOutOfMemory;
  StopSplit();
  decoder_->Restart();
  // Asked to, the reader decodes on a worker, while the thread that asks for
  // the frames synthesises them and runs the chain.
  if (decodeOnWorker_) {
    if (!split_) split_.reset(new (std::nothrow) SplitFrameDecoder(decoder_.get()));
    // The worker synthesises the first channel as well: with a second one
    // that shares the work about evenly with a chain that quantises and
    // writes, and with one (the mono mix) it leaves the caller's thread to
    // the resampler the chain then usually has.
    splitting_ = split_ && split_->Start(true, static_cast<int>(channels), 1);
  }
  remaining = frames;
  skipLeft_ = leadingSkip_;
  return kOk;
}

ResultCode MpegFileReader::Process() {
  Sink* downstream = peer();
  if (downstream == nullptr || frameBuffers_.get() == nullptr) return kInvalidSequence;
  if (remaining == 0) return downstream->EndOfStream();

  // With fill set, a mono frame in a stream with stereo frames reaches both
  // buffers.
  const i32 decoded =
      splitting_ ? split_->DecodeFrame(frameBuffers_.get())
                 : decoder_->DecodeFrame(frameBuffers_.get(), true, static_cast<int>(channels));
  if (decoded <= 0) {
    if (input_->ReadError() != 0) return ReadFailed(input_->ReadError());
    return downstream->EndOfStream();
  }

  u32 first = 0;
  u32 count = static_cast<u32>(decoded);
  if (skipLeft_ > 0) {
    first = skipLeft_ < count ? skipLeft_ : count;
    skipLeft_ -= first;
    count -= first;
    if (count == 0) return kOk;
  }
  // What the length leaves out at the end is encoder padding.
  if (count > remaining) count = remaining;

  float* block[MpegAudioDecoder::kMaxChannels];
  for (u32 c = 0; c < channels; ++c) block[c] = frameBuffers_[static_cast<int>(c)] + first;
  const ResultCode result = downstream->Write(block, count);
  if (Failed(result)) return result;
  remaining -= count;
  if (remaining == 0) return downstream->EndOfStream();
  return result;
}

FileReaderSource* OpenMpegReader(FileHandle file, const char* path, const FileFormatDesc* desc) {
  return new (std::nothrow) MpegFileReader(file, path, desc);
}

}  // namespace audio
