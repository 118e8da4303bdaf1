// Byte-level fixtures for MPEG files: ID3v2, ID3v1 and Lyrics3 blocks, silent
// Layer III frames and Info frames, composed in memory and written to scratch
// files; a tag collector and a sink that records what a reader delivers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/FileReaderSource.h"
#include "core/PullSink.h"
#include "core/TaggedSource.h"
#include "platform/File.h"
#include "support/Bytes.h"
#include "support/FakeStages.h"
#include "support/TestSupport.h"

namespace audio::test {

inline Bytes Str(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

inline Bytes Be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}
inline Bytes Be24(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}
inline Bytes Be16(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}
inline Bytes Syncsafe(std::uint32_t v) {
  return {static_cast<std::uint8_t>((v >> 21) & 0x7F), static_cast<std::uint8_t>((v >> 14) & 0x7F),
          static_cast<std::uint8_t>((v >> 7) & 0x7F), static_cast<std::uint8_t>(v & 0x7F)};
}

// UTF-16 code units, little- or big-endian, optionally after a byte-order mark.
inline Bytes Utf16(const std::u16string& text, bool bigEndian, bool bom) {
  Bytes out;
  auto unit = [&](char16_t u) {
    if (bigEndian) {
      out.push_back(static_cast<std::uint8_t>(u >> 8));
      out.push_back(static_cast<std::uint8_t>(u));
    } else {
      out.push_back(static_cast<std::uint8_t>(u));
      out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
  };
  if (bom) unit(0xFEFF);
  for (char16_t u : text) unit(u);
  return out;
}

// An ID3v2 frame of `version` (2, 3 or 4) with identifier `id` and `body`.
inline Bytes Id3Frame(int version, const std::string& id, const Bytes& body,
                      std::uint8_t secondFlags = 0) {
  const auto size = static_cast<std::uint32_t>(body.size());
  if (version <= 2) return Join({Str(id.substr(0, 3)), Be24(size), body});
  return Join({Str(id), version == 4 ? Syncsafe(size) : Be32(size), Bytes{0, secondFlags}, body});
}

// A text frame body: the encoding byte and the text.
inline Bytes TextBody(std::uint8_t encoding, const Bytes& text) {
  return Join({Bytes{encoding}, text});
}

// An ID3v2 tag around `frames`, with `padding` zero bytes after them.
inline Bytes Id3Tag(int version, const Bytes& frames, std::uint8_t flags = 0,
                    std::uint32_t padding = 0) {
  Bytes body = Join({frames, Bytes(padding, 0)});
  Bytes tag = Join({Str("ID3"), Bytes{static_cast<std::uint8_t>(version), 0, flags},
                    Syncsafe(static_cast<std::uint32_t>(body.size())), body});
  if (flags & 0x10) {
    tag = Join({tag, Str("3DI"), Bytes{static_cast<std::uint8_t>(version), 0, flags},
                Syncsafe(static_cast<std::uint32_t>(body.size()))});
  }
  return tag;
}

inline Bytes Field(const std::string& text, size_t size) {
  Bytes out = Str(text.substr(0, size));
  out.resize(size, 0);
  return out;
}

// A 128-byte ID3v1 tag; a track above 0 makes it version 1.1.
inline Bytes Id3v1(const std::string& title, const std::string& artist, const std::string& album,
                   const std::string& year, const std::string& comment, int track, int genre) {
  Bytes commentField = Field(comment, 30);
  if (track > 0) {
    commentField[28] = 0;
    commentField[29] = static_cast<std::uint8_t>(track);
  }
  return Join({Str("TAG"), Field(title, 30), Field(artist, 30), Field(album, 30), Field(year, 4),
               commentField, Bytes{static_cast<std::uint8_t>(genre)}});
}

// A Lyrics3 version 2 block: "LYRICSBEGIN", `fields`, the size, "LYRICS200".
inline Bytes Lyrics3v2(const std::string& fields) {
  const std::string body = "LYRICSBEGIN" + fields;
  char size[8];
  std::snprintf(size, sizeof size, "%06u", static_cast<unsigned>(body.size()));
  return Str(body + size + "LYRICS200");
}

// MPEG-1 Layer III, 128 kbit/s, 44100 Hz, no CRC: 417 bytes per frame.
constexpr std::uint32_t kFrameBytes = 417;
constexpr std::uint32_t kFrameSamples = 1152;

// A frame with all-zero side information: it decodes to 1152 silent samples.
inline Bytes SilentFrame(bool mono = false) {
  Bytes frame(kFrameBytes, 0);
  frame[0] = 0xFF;
  frame[1] = 0xFB;
  frame[2] = 0x90;
  frame[3] = mono ? 0xC0 : 0x00;
  return frame;
}

inline Bytes SilentFrames(int count, bool mono = false) {
  Bytes all;
  for (int i = 0; i < count; ++i) {
    const Bytes frame = SilentFrame(mono);
    all.insert(all.end(), frame.begin(), frame.end());
  }
  return all;
}

// A frame that carries an Info header (flags: frames and bytes) with LAME's
// extension giving `delay` and `padding`; the header announces `frames`
// frames after its own.
inline Bytes InfoFrame(std::uint32_t delay, std::uint32_t padding, bool mono = false,
                       const char* marker = "Info", std::uint32_t frames = 100) {
  Bytes frame = SilentFrame(mono);
  std::uint32_t at = mono ? 21 : 36;
  const Bytes header = Join({Str(marker), Be32(3), Be32(frames), Be32(frames * kFrameBytes)});
  std::copy(header.begin(), header.end(), frame.begin() + at);
  at += static_cast<std::uint32_t>(header.size());
  const Bytes version = Str("LAME3.100");
  std::copy(version.begin(), version.end(), frame.begin() + at);
  frame[at + 21] = static_cast<std::uint8_t>(delay >> 4);
  frame[at + 22] = static_cast<std::uint8_t>(((delay & 0xF) << 4) | (padding >> 8));
  frame[at + 23] = static_cast<std::uint8_t>(padding);
  return frame;
}

// MPEG-1 system stream pieces: a pack header, a system header listing
// `streams`, and packets.
inline Bytes PackHeader() {
  return Join({Be32(0x1BA), Bytes{0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01}});
}

inline Bytes SystemHeader(const std::vector<std::uint8_t>& streams) {
  Bytes body = {0x80, 0x00, 0x01, 0x04, 0xE1, 0xFF};
  for (std::uint8_t id : streams) body = Join({body, Bytes{id, 0xE0, 0x20}});
  return Join({Be32(0x1BB), Be16(static_cast<std::uint32_t>(body.size())), body});
}

// A packet of stream `id`; with `timeStamp` its header carries a
// presentation time stamp, else the "no time stamp" byte. `stuffing` 0xFF
// bytes come first.
inline Bytes Packet(std::uint8_t id, const Bytes& payload, bool timeStamp = false,
                    int stuffing = 0) {
  Bytes header(static_cast<size_t>(stuffing), 0xFF);
  header = Join({header, timeStamp ? Bytes{0x21, 0x00, 0x01, 0x00, 0x01} : Bytes{0x0F}});
  const Bytes body = Join({header, payload});
  return Join({Be32(0x100u | id), Be16(static_cast<std::uint32_t>(body.size())), body});
}

// An elementary audio stream cut into packets of stream 0xC0 of at most
// `chunk` bytes, each pack holding a video packet too; the system header
// lists the audio stream first.
inline Bytes SystemStreamOf(const Bytes& audio, size_t chunk = 2000) {
  Bytes stream = Join({PackHeader(), SystemHeader({0xC0, 0xE0})});
  int n = 0;
  for (size_t at = 0; at < audio.size(); at += chunk, ++n) {
    const size_t size = std::min(chunk, audio.size() - at);
    const Bytes payload(audio.begin() + static_cast<std::ptrdiff_t>(at),
                        audio.begin() + static_cast<std::ptrdiff_t>(at + size));
    if (n > 0) stream = Join({stream, PackHeader()});
    stream = Join(
        {stream, Packet(0xE0, Bytes(100, 0x47), true), Packet(0xC0, payload, n % 2 == 0, n % 3)});
  }
  return Join({stream, Be32(0x1B9)});
}

// Writes `bytes` to a scratch file and keeps it open for reading.
class ScratchFile {
 public:
  ScratchFile(const std::string& name, const Bytes& bytes) : path_(ScratchPath(name)) {
    WriteWholeFile(path_, bytes);
    file_ = platform::OpenFileForReading(path_.c_str());
  }
  ~ScratchFile() {
    // A handle only read from: nothing is lost when its close fails.
    if (file_ != platform::kInvalidFile) (void)platform::FileClose(file_);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  platform::FileHandle handle() const { return file_; }
  // Hands the open file over to a reader.
  platform::FileHandle Release() {
    const platform::FileHandle file = file_;
    file_ = platform::kInvalidFile;
    return file;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  platform::FileHandle file_ = platform::kInvalidFile;
};

// Receives tags from the scanners.
class TagCollector : public TaggedSource {
 public:
  TagCollector() : TaggedSource("Tag collector") {}
  ResultCode Start() override { return kOk; }
  ResultCode Process() override { return kOk; }
  std::string Tag(int index) {
    const char* text = GetTag(index);
    return text != nullptr ? text : "";
  }
};

}  // namespace audio::test
