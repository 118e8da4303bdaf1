// The audio packets of an MPEG-1 system stream, delivered as one plain MPEG
// audio bit stream.
#pragma once

#include "decoder/BitStreamInput.h"
#include "formats/mpeg/BitAccumulator.h"
#include "platform/File.h"

namespace audio {

// Walks packs, the system header and packets from byte 0 of the file and
// hands out only the payload bytes of the audio stream that the system header
// names first (0xC0 to 0xDF). Packets of other streams, headers, stuffing and
// time stamps are skipped. Reads through a 4096-byte buffer.
class SystemStreamDemux final : public BitStreamInput {
 public:
  static constexpr u32 kBufferSize = 4096;

  // `file` stays owned by the caller and must outlive this object.
  SystemStreamDemux(platform::FileHandle file, u32 fileSize);
  ~SystemStreamDemux() override = default;
  SystemStreamDemux(const SystemStreamDemux&) = delete;
  SystemStreamDemux& operator=(const SystemStreamDemux&) = delete;

  u32 Reset() override;
  u32 ReadBits(int n) override;
  void UnreadBits(u32 value, int n) override;
  u32 BitPosition() const override { return bitPos_; }
  bool AtEnd() const override;
  bool PastEnd() const override { return pastEnd_; }
  int ReadError() const override { return readError_; }

  // The stream ids found in the system header (0xB8, 0xB9 and 0 until one is
  // read). Only the audio id is used.
  u32 audioStreamId() const { return audioStreamId_; }
  u32 videoStreamId() const { return videoStreamId_; }
  u32 otherStreamId() const { return otherStreamId_; }

 private:
  bool Exhausted() const { return bytesLeft_ == 0 && readPtr_ == bufferEnd_; }
  void MarkExhausted();
  // The next file byte, or 0 once the data has run out.
  u32 NextByte();
  // The next file byte without taking it (0 once the data has run out).
  u32 PeekByte();
  void SkipBytes(i64 n);
  u32 NextStartCode();
  void ParsePackHeader();
  void ParseSystemHeader();
  // Parses a packet header and returns its audio payload length (0 for
  // packets of other streams, which are skipped).
  u32 ParsePacketHeader(u32 id);

  platform::FileHandle file_;
  u32 fileSize_;
  u32 bitPos_ = 0;
  u32 bytesLeft_ = 0;
  u8 buffer_[kBufferSize];
  const u8* bufferEnd_ = buffer_;
  const u8* readPtr_ = buffer_;
  u32 payloadLeft_ = 0;
  BitAccumulator pending_;
  bool expectPack_ = true;
  u32 audioStreamId_ = 0xB8;
  u32 videoStreamId_ = 0xB9;
  u32 otherStreamId_ = 0;
  bool pastEnd_ = false;
  int readError_ = 0;
};

}  // namespace audio
