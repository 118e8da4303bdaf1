// SystemStreamDemux over MPEG-1 system streams built byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/mpeg/SystemStreamDemux.h"
#include "platform/File.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

Bytes StartCode(std::uint8_t id) {
  return {0x00, 0x00, 0x01, id};
}

// A pack header: start code 0xBA, then eight bytes whose first byte starts with the MPEG-1 bits
// 0010.
Bytes Mpeg1Pack() {
  Bytes b = StartCode(0xBA);
  Append(b, {0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01});
  return b;
}

// The length counts six fixed bytes plus three per listed stream (the id and two buffer-size
// bytes). For example, three ids give 15.
Bytes SystemHeader(const Bytes& streamIds) {
  Bytes b = StartCode(0xBB);
  const std::size_t length = 6 + 3 * streamIds.size();
  Append(b, {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
  Append(b, {0x80, 0x00, 0x01, 0x04, 0xE1, 0xFF});
  for (std::uint8_t id : streamIds) Append(b, {id, 0xE0, 0x20});
  return b;
}

// A packet whose header carries `header` bytes (stuffing, buffer size, time
// stamps) before `payload`.
Bytes Packet(std::uint8_t id, const Bytes& header, const Bytes& payload) {
  // The 16-bit big-endian length covers header bytes and payload, so a 5000-byte payload with a
  // 9-byte header gives 5009.
  Bytes b = StartCode(id);
  const std::size_t length = header.size() + payload.size();
  Append(b, {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
  Append(b, header);
  Append(b, payload);
  return b;
}

// Deterministic bytes, seed + 13*i modulo 256, so different seeds give payloads the tests can tell
// apart.
Bytes Payload(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 13);
  return b;
}

// The MPEG-1 byte 0x0F marks a packet with no time stamps.
const Bytes kNoTimeStamp = {0x0F};
// Two 0xFF stuffing bytes, two buffer-size bytes starting with bits 01, then a five-byte PTS
// starting with bits 0010.
const Bytes kStuffedWithPts = {0xFF, 0xFF, 0x40, 0x20, 0x21, 0x00, 0x01, 0x00, 0x01};
// A PTS starting with bits 0011, which announces a following DTS, then a five-byte DTS starting
// with bits 0001.
const Bytes kBothTimeStamps = {0x31, 0x00, 0x01, 0x00, 0x01, 0x11, 0x00, 0x01, 0x00, 0x01};

class SystemStreamDemuxTest : public ::testing::Test {
 protected:
  // Everything the demultiplexer delivers, byte by byte, until it runs out.
  Bytes Demux(const Bytes& stream) {
    file_.Reset();  // Windows keeps an open file from being replaced
    const std::string path = ScratchPath("system.mpg");
    WriteWholeFile(path, stream);
    file_.Reset(platform::OpenFileForReading(path.c_str()));
    EXPECT_TRUE(file_.IsOpen());
    SystemStreamDemux demux(file_.Get(), static_cast<u32>(stream.size()));
    Bytes out;
    // Capping reads at size + 1 ends the loop even if PastEnd never turns true, since the output
    // can never be longer than the stream.
    for (std::size_t guard = 0; guard <= stream.size(); ++guard) {
      const u32 byte = demux.ReadBits(8);
      // PastEnd is tested after the read, so the value returned from beyond the end is dropped
      // rather than delivered.
      if (demux.PastEnd()) break;
      out.push_back(static_cast<std::uint8_t>(byte));
    }
    // Draining to the end must also leave the demux reporting AtEnd.
    EXPECT_TRUE(demux.AtEnd());
    audioId_ = demux.audioStreamId();
    return out;
  }
  platform::ScopedFile file_;
  u32 audioId_ = 0;
};

TEST_F(SystemStreamDemuxTest, DeliversOnlyTheAudioPayloads) {
  const Bytes a1 = Payload(300, 1), a2 = Payload(5000, 2), a3 = Payload(77, 3);
  Bytes s = Mpeg1Pack();
  // The system header lists video and padding streams too. Only the audio id 0xC0 is followed.
  Append(s, SystemHeader({0xC0, 0xE0, 0xBE}));
  Append(s, Packet(0xC0, kNoTimeStamp, a1));
  Append(s, Packet(0xE0, kNoTimeStamp, Payload(700, 9)));
  // A padding packet with an empty header, whose 40 bytes must not reach the output.
  Append(s, Packet(0xBE, {}, Bytes(40, 0xFF)));
  Append(s, Mpeg1Pack());
  Append(s, Packet(0xC0, kStuffedWithPts, a2));
  Append(s, Packet(0xC0, kBothTimeStamps, a3));
  Append(s, StartCode(0xB9));

  Bytes expected = a1;
  Append(expected, a2);
  Append(expected, a3);
  EXPECT_EQ(Demux(s), expected);
  EXPECT_EQ(audioId_, 0xC0u);
}

TEST_F(SystemStreamDemuxTest, OnlyTheFirstListedAudioStream) {
  Bytes s = Mpeg1Pack();
  // When two audio ids are listed, the first, 0xC0, is the one delivered; packets for 0xC1 on
  // either side are dropped.
  Append(s, SystemHeader({0xC0, 0xC1}));
  Append(s, Packet(0xC1, kNoTimeStamp, Payload(50, 7)));
  Append(s, Packet(0xC0, kNoTimeStamp, Payload(60, 8)));
  Append(s, Packet(0xC1, kNoTimeStamp, Payload(50, 9)));
  EXPECT_EQ(Demux(s), Payload(60, 8));
}

TEST_F(SystemStreamDemuxTest, Mpeg2PacketHeaderLengthIsRemoved) {
  // Marker bits 10, flags, header-data length 5, five bytes of header data.
  const Bytes mpeg2Header = {0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};
  Bytes s = Mpeg1Pack();
  Append(s, SystemHeader({0xC0}));
  Append(s, Packet(0xC0, mpeg2Header, Payload(33, 4)));
  EXPECT_EQ(Demux(s), Payload(33, 4));
}

TEST_F(SystemStreamDemuxTest, StreamsItCannotFollowDeliverNothing) {
  // No pack header first.
  Bytes noPack = Packet(0xC0, kNoTimeStamp, Payload(20, 1));
  // Without a pack header, even a well-formed audio packet is ignored.
  EXPECT_TRUE(Demux(noPack).empty());
  // No system header naming an audio stream: the default id 0xB8 matches nothing.
  Bytes noSystemHeader = Mpeg1Pack();
  Append(noSystemHeader, Packet(0xC0, kNoTimeStamp, Payload(20, 1)));
  EXPECT_TRUE(Demux(noSystemHeader).empty());
  // A packet after an end code without a new pack.
  Bytes afterEnd = Mpeg1Pack();
  Append(afterEnd, SystemHeader({0xC0}));
  Append(afterEnd, Packet(0xC0, kNoTimeStamp, Payload(10, 5)));
  Append(afterEnd, StartCode(0xB9));
  Append(afterEnd, Packet(0xC0, kNoTimeStamp, Payload(10, 6)));
  // After the end code 0xB9, the following packet is dropped because no new pack header comes
  // first.
  EXPECT_EQ(Demux(afterEnd), Payload(10, 5));
}

TEST_F(SystemStreamDemuxTest, TruncatedPacketEndsWithTheFile) {
  Bytes s = Mpeg1Pack();
  Append(s, SystemHeader({0xC0}));
  Append(s, Packet(0xC0, kNoTimeStamp, Payload(200, 2)));
  // The pack takes 12 bytes, the system header 15 and the packet header 7, so the payload starts
  // at byte 34. Cutting 150 of its 200 bytes leaves 50.
  s.resize(s.size() - 150);  // the packet says 200 payload bytes, 50 remain
  EXPECT_EQ(Demux(s), Payload(50, 2));
  // Cut inside the headers too: every prefix ends cleanly.
  for (std::size_t cut = 0; cut < 60; ++cut) {
    Bytes prefix(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_LE(Demux(prefix).size(), cut);
  }
}

TEST_F(SystemStreamDemuxTest, ResetStartsOver) {
  Bytes s = Mpeg1Pack();
  Append(s, SystemHeader({0xC0}));
  Append(s, Packet(0xC0, kNoTimeStamp, Payload(10, 3)));
  const std::string path = ScratchPath("system-reset.mpg");
  WriteWholeFile(path, s);
  platform::ScopedFile file(platform::OpenFileForReading(path.c_str()));
  SystemStreamDemux demux(file.Get(), static_cast<u32>(s.size()));
  // The first 16 bits delivered are the first two payload bytes, big-endian.
  const u32 first = demux.ReadBits(16);
  demux.ReadBits(24);
  // Reset must rewind to bit 0 and parse the headers again, even after a read that stopped
  // mid-payload.
  demux.Reset();
  EXPECT_EQ(demux.BitPosition(), 0u);
  EXPECT_EQ(demux.ReadBits(16), first);
  EXPECT_EQ(first, (u32{Payload(10, 3)[0]} << 8) | Payload(10, 3)[1]);
}

}  // namespace
}  // namespace audio::test
