// Builds WAVE files as bytes and opens them with the reader.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/SampleFormat.h"
#include "formats/wav/WavFormat.h"
#include "formats/wav/WavReader.h"
#include "formats/wav/WavWriter.h"
#include "platform/File.h"
#include "support/FakeStages.h"
#include "support/TestSupport.h"

namespace audio::test {

using Bytes = std::vector<u8>;

inline void PutLe16(Bytes& b, u32 v) {
  b.push_back(static_cast<u8>(v));
  b.push_back(static_cast<u8>(v >> 8));
}
inline void PutLe32(Bytes& b, u32 v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(v >> (8 * i)));
}
inline void PutText(Bytes& b, const std::string& text) {
  b.insert(b.end(), text.begin(), text.end());
}
inline void Append(Bytes& b, const Bytes& more) {
  b.insert(b.end(), more.begin(), more.end());
}
inline u32 GetLe32(const Bytes& b, size_t at) {
  return u32{b[at]} | (u32{b[at + 1]} << 8) | (u32{b[at + 2]} << 16) | (u32{b[at + 3]} << 24);
}
inline u16 GetLe16(const Bytes& b, size_t at) {
  return static_cast<u16>(b[at] | (b[at + 1] << 8));
}

// A chunk with its exact size and, for odd sizes, a pad byte.
inline Bytes Chunk(const std::string& id, const Bytes& body) {
  Bytes b;
  PutText(b, id);
  PutLe32(b, static_cast<u32>(body.size()));
  Append(b, body);
  if (body.size() % 2 != 0) b.push_back(0);
  return b;
}

// A list chunk ("RIFF" or "LIST") of form type `form`.
inline Bytes List(const std::string& id, const std::string& form, const Bytes& chunks) {
  Bytes body;
  PutText(body, form);
  Append(body, chunks);
  return Chunk(id, body);
}

inline Bytes Wave(const Bytes& chunks) {
  return List("RIFF", "WAVE", chunks);
}

inline Bytes FmtBody(u32 tag, u32 channels, u32 rate, u32 bits) {
  Bytes b;
  PutLe16(b, tag);
  PutLe16(b, channels);
  PutLe32(b, rate);
  PutLe32(b, rate * channels * ((bits + 7) / 8));
  PutLe16(b, channels * ((bits + 7) / 8));
  PutLe16(b, bits);
  return b;
}

constexpr u8 kPcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                             0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr u8 kFloatGuid[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

inline Bytes ExtensibleFmtBody(u32 channels, u32 rate, u32 bits, u32 validBits, u32 mask,
                               const u8* guid) {
  Bytes b = FmtBody(0xFFFE, channels, rate, bits);
  PutLe16(b, 22);
  PutLe16(b, validBits);
  PutLe32(b, mask);
  b.insert(b.end(), guid, guid + 16);
  return b;
}

inline Bytes Fmt(u32 tag, u32 channels, u32 rate, u32 bits) {
  return Chunk("fmt ", FmtBody(tag, channels, rate, bits));
}

// 16-bit PCM samples, little-endian.
inline Bytes Pcm16(const std::vector<int>& samples) {
  Bytes b;
  for (int s : samples) PutLe16(b, static_cast<u32>(s) & 0xFFFF);
  return b;
}

// A minimal valid file: mono 16-bit 8000 Hz with the given samples and extra
// chunks after the data.
inline Bytes SimpleWave(const Bytes& extra = {}) {
  Bytes chunks = Fmt(1, 1, 8000, 16);
  Append(chunks, Chunk("data", Pcm16({1, 2, 3, 4})));
  Append(chunks, extra);
  return Wave(chunks);
}

// A reader opened on a scratch file holding `bytes`.
struct OpenedWav {
  std::unique_ptr<WavReader> reader;
  ResultCode result = kOk;
};

inline OpenedWav OpenWavBytes(const Bytes& bytes, const std::string& name = "fixture.wav") {
  const std::string path = ScratchPath(name);
  WriteWholeFile(path, bytes);
  OpenedWav opened;
  const platform::FileHandle file = platform::OpenFileForReading(path.c_str());
  opened.reader.reset(static_cast<WavReader*>(OpenWavReader(file, path.c_str(), &WavFormatDesc())));
  opened.result = opened.reader->Open();
  return opened;
}

// Pulls every sample out of a source that was opened successfully.
inline ResultCode Drain(Source* source, CollectingSink* sink) {
  Connect(source, sink);
  return sink->Run();
}

inline std::string TagText(Source* source, int index) {
  const char* text = source->GetTag(index);
  return text != nullptr ? text : "";
}

}  // namespace audio::test

namespace audio::test {

struct ChunkInfo {
  std::string id;
  size_t offset;  // of the header
  u32 size;
};

// The chunks directly inside the RIFF chunk of a file, or inside a list
// chunk whose body starts at `start` and ends at `end`.
inline std::vector<ChunkInfo> ListChunks(const Bytes& file, size_t start = 12, size_t end = 0) {
  if (end == 0) end = file.size();
  std::vector<ChunkInfo> chunks;
  size_t pos = start;
  while (pos + 8 <= end) {
    ChunkInfo chunk{std::string(file.begin() + pos, file.begin() + pos + 4), pos,
                    GetLe32(file, pos + 4)};
    chunks.push_back(chunk);
    pos += 8 + chunk.size + (chunk.size & 1);
  }
  return chunks;
}

inline std::string ChunkIds(const std::vector<ChunkInfo>& chunks) {
  std::string ids;
  for (const ChunkInfo& chunk : chunks) ids += (ids.empty() ? "" : "|") + chunk.id;
  return ids;
}

inline const ChunkInfo* FindChunk(const std::vector<ChunkInfo>& chunks, const std::string& id) {
  for (const ChunkInfo& chunk : chunks) {
    if (chunk.id == id) return &chunk;
  }
  return nullptr;
}

// Runs a WavWriter of `subFormat` on `path` behind `source`.
inline ResultCode WriteWav(Source* source, const std::string& path, const char* subFormat) {
  const platform::FileHandle file = platform::CreateFileForWriting(path.c_str());
  std::unique_ptr<Sink> writer(OpenWavWriter(file, path.c_str(), subFormat, &WavFormatDesc()));
  Connect(source, writer.get());
  return writer->Run();
}

// A sine of `frames` frames at `frequency` Hz in every channel, amplitude 0.5.
inline Planar Sine(u32 channels, u32 frames, double frequency, double rate) {
  Planar samples(channels, std::vector<float>(frames));
  for (u32 c = 0; c < channels; ++c) {
    for (u32 i = 0; i < frames; ++i) {
      samples[c][i] =
          static_cast<float>(0.5 * std::sin(2 * 3.141592653589793 * frequency * i / rate + c));
    }
  }
  return samples;
}

}  // namespace audio::test
