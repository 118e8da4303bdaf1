// The WAV reader and writer run on files built as bytes, and the chunks of
// what the writer wrote.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "formats/wav/WavFormat.h"
#include "formats/wav/WavReader.h"
#include "support/FakeStages.h"
#include "support/FileStages.h"
#include "support/WavFileBuilder.h"

namespace audio::test {

using OpenedWav = OpenedReader<WavReader>;

// A reader opened on a scratch file holding `bytes`.
inline OpenedWav OpenWavBytes(const Bytes& bytes, const std::string& name = "fixture.wav") {
  return OpenReaderOnBytes<WavReader>(bytes, name, WavFormatDesc());
}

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
  return RunWriter(source, path, subFormat, WavFormatDesc());
}

// A ramp in every channel, from `start` rising by `span` over the frames, each
// channel `channelStep` below the one before.
inline Planar LinearRamp(u32 channels, u32 frames, float start, float span, float channelStep) {
  Planar samples(channels, std::vector<float>(frames));
  for (u32 c = 0; c < channels; ++c) {
    for (u32 i = 0; i < frames; ++i) samples[c][i] = start + span * i / frames - channelStep * c;
  }
  return samples;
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
