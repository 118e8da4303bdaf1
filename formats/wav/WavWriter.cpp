#include "formats/wav/WavWriter.h"

#include <optional>

#include "core/ByteOrder.h"
#include "core/SampleFormat.h"
#include "core/TaggedSource.h"
#include "formats/wav/WavChunkIo.h"
#include "formats/wav/WavCueChunk.h"
#include "formats/wav/WavDs64Chunk.h"
#include "formats/wav/WavFactChunk.h"
#include "formats/wav/WavFmtChunk.h"
#include "formats/wav/WavInfoChunk.h"
#include "formats/wav/WavRgadChunk.h"
#include "formats/wav/WavSmplChunk.h"
#include "platform/File.h"

namespace audio {
namespace {

// The room a chunk takes in its parent: header and body rounded up to even.
u64 ChunkSpace(u32 size) {
  return kChunkHeaderBytes + u64{EvenSize(size)};
}

u32 ClampToU32(u64 value) {
  return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(value);
}

i64 CurrentPosition(FileHandle file) {
  return platform::FileSeek(file, 0, platform::SeekOrigin::kCurrent);
}

// Rewrites `size` bytes at `offset`.
[[nodiscard]] ResultCode PatchAt(FileHandle file, i64 offset, const u8* bytes, u32 size) {
  u32 written = 0;
  if (platform::FileSeek(file, offset, platform::SeekOrigin::kBegin) < 0 ||
      !platform::FileWrite(file, bytes, size, &written) || written != size) {
    return kCantWriteFile;
  }
  return kOk;
}

[[nodiscard]] ResultCode PatchLe32(FileHandle file, i64 offset, u32 value) {
  u8 bytes[4];
  StoreLe32(bytes, value);
  return PatchAt(file, offset, bytes, 4);
}

// The RIFF size field holds 32 bits; a file whose announced length needs more
// is written as RF64, whose ds64 chunk holds the sizes in 64 bits.
constexpr u64 kMaxRiffSize = 0xFFFFFFFFu;
// Where the ds64 body lies in an RF64 file: behind "RF64", its size, "WAVE"
// and the ds64 header.
constexpr i64 kDs64BodyOffset = 12 + kChunkHeaderBytes;
// The size a stream gives its RIFF and data chunks, as other tools write
// them to a pipe: readers take the data to the end of the stream.
constexpr u32 kOpenSize = 0xFFFFFFFFu;
// How many bytes of samples are written at a time.
constexpr u32 kGatherBytes = 256 * 1024;

}  // namespace

ResultCode WavWriter::Run() {
  ResultCode result = CheckFormat();
  if (Failed(result)) return result;
  const std::optional<SampleFormat> stored = storedFormat();
  if (!stored) return kUnsupportedDataFormat;
  const SampleFormat format = *stored;
  // WAVE stores 8-bit PCM as offset binary.
  unsignedSamples = format == SampleFormat::kPcm8;
  result = Prepare();
  if (Failed(result)) return result;

  const char* tags[kTagCount];
  for (int i = 0; i < kTagCount; ++i) {
    const char* text = GetTag(i);
    tags[i] = text != nullptr && text[0] != '\0' ? text : nullptr;
  }
  // The fixed exports keep the INFO list they always wrote.
  if (tagWriting() == TagWriting::kClassic) tags[kTagTrack] = nullptr;

  // Every chunk is sized before anything is written, so that the header
  // announces a plausible RIFF size even if the run fails.
  u8 fmt[kFmtMaxWrittenBytes];
  const u32 fmtSize = BuildFmtChunk(format, static_cast<u16>(channels), rate, fmt);
  const bool hasFact = WaveFormatTag(format) != kWaveFormatPcm;
  u8 rgad[kRgadBytes];
  const bool hasRgad = BuildRgadChunk(tags, rgad);
  const CueLayout cues = MeasureCueList(tags[kTagCueList]);
  const u32 infoSize = InfoListSize(tags);
  u8 smpl[kSmplMaxBytes];
  const u32 smplSize = BuildSmplChunk(tags, rate, smpl);
  const u32 blockAlign = static_cast<u32>(channels) * bytesPerSample;

  u64 riffSize = 4 + ChunkSpace(fmtSize) + ChunkSpace(0) + ChunkSpace(infoSize);
  if (hasFact) riffSize += ChunkSpace(kFactBytes);
  if (hasRgad) riffSize += ChunkSpace(kRgadBytes);
  if (cues.count > 0) riffSize += ChunkSpace(cues.cueSize) + ChunkSpace(cues.adtlSize);
  if (smplSize > 0) riffSize += ChunkSpace(smplSize);

  // A stream of unknown length is written as RIFF whatever it turns out to
  // be, with the sizes that do not fit clamped.
  const u64 dataBytes = u64{announcedFrames} * blockAlign;
  // A stream is never revisited. Its sizes stay open, so a reader takes
  // every byte after the data header as samples: the chunks that a file has
  // after its samples (INFO, smpl) go before them instead, since their
  // content is known from the start, and "fact", whose frame count only the
  // end would tell, is left out (readers count the frames from the data), as
  // is the pad byte after an odd count, which a reader would take for a
  // sample.
  const bool open = streaming();
  const bool rf64 = !open && announcedFrames != kUnknownLength &&
                    riffSize + dataBytes + (dataBytes & 1u) > kMaxRiffSize;
  if (rf64) riffSize += ChunkSpace(kDs64Bytes);

  const FileHandle out = file();
  ChunkWriter writer(out);
  if (rf64) {
    writer.Header(FourCC("RF64"), kDeferredSize);
    writer.Le32(FourCC("WAVE"));
    u8 ds64[kDs64Bytes];
    BuildDs64Chunk(riffSize, dataBytes, announcedFrames, ds64);
    writer.Header(FourCC("ds64"), kDs64Bytes);
    writer.Bytes(ds64, kDs64Bytes);
  } else {
    writer.Header(FourCC("RIFF"), open ? kOpenSize : ClampToU32(riffSize));
    writer.Le32(FourCC("WAVE"));
  }
  writer.Header(FourCC("fmt "), EvenSize(fmtSize));
  writer.Bytes(fmt, fmtSize);
  const i64 factOffset = 12 + static_cast<i64>(ChunkSpace(fmtSize)) +
                         (rf64 ? static_cast<i64>(ChunkSpace(kDs64Bytes)) : 0);
  if (hasFact && !open) {
    u8 fact[kFactBytes];
    BuildFactChunk(announcedFrames, fact);
    writer.Header(FourCC("fact"), kFactBytes);
    writer.Bytes(fact, kFactBytes);
  }
  if (hasRgad) {
    writer.Header(FourCC("rgad"), kRgadBytes);
    writer.Bytes(rgad, kRgadBytes);
  }
  WriteCueChunks(writer, tags[kTagCueList], cues);
  if (open) {
    WriteInfoList(writer, tags);
    if (smplSize > 0) {
      writer.Header(FourCC("smpl"), smplSize);
      writer.Bytes(smpl, smplSize);
    }
    writer.Header(FourCC("data"), kOpenSize);
    result = writer.Flush();
    if (Failed(result)) return result;
    result = GatherSamples(kGatherBytes);
    if (Failed(result)) return result;
    result = PullSink::Run();
    const ResultCode flushed = FlushSamples();
    return Failed(result) ? result : flushed;
  }
  result = writer.Flush();
  if (Failed(result)) return result;

  const i64 dataHeader = CurrentPosition(out);
  if (dataHeader < 0) return kCantWriteFile;
  writer.Header(FourCC("data"), rf64 ? kDeferredSize : ClampToU32(dataBytes));
  result = writer.Flush();
  if (Failed(result)) return result;
  const i64 dataStart = dataHeader + kChunkHeaderBytes;

  // The samples reach the file in pieces of many blocks: far fewer calls
  // into the system, and whole pages for it to fill.
  result = GatherSamples(kGatherBytes);
  if (Failed(result)) return result;
  result = PullSink::Run();
  // What was gathered before a failure upstream still belongs in the file.
  const ResultCode flushed = FlushSamples();
  if (Failed(result)) return result;
  if (Failed(flushed)) return flushed;

  const i64 dataEnd = CurrentPosition(out);
  if (dataEnd < dataStart) return kCantWriteFile;
  const u64 dataLength64 = static_cast<u64>(dataEnd - dataStart);
  const u32 dataLength = ClampToU32(dataLength64);
  // The size field holds the exact sample bytes; a size rounded up would make
  // readers take the pad byte for one more sample.
  if (((rf64 ? dataLength64 : dataLength) & 1u) != 0) writer.Zeros(1);
  WriteInfoList(writer, tags);
  if (smplSize > 0) {
    writer.Header(FourCC("smpl"), smplSize);
    writer.Bytes(smpl, smplSize);
  }
  result = writer.Flush();
  if (Failed(result)) return result;

  const i64 fileSize = platform::FileSize(out);
  if (fileSize < 8) return kCantWriteFile;
  if (rf64) {
    // The 32-bit fields keep deferring to ds64.
    u8 ds64[kDs64Bytes];
    BuildDs64Chunk(static_cast<u64>(fileSize - 8), dataLength64, writtenFrames, ds64);
    result = PatchAt(out, kDs64BodyOffset, ds64, kDs64Bytes);
  } else {
    result = PatchLe32(out, 4, ClampToU32(static_cast<u64>(fileSize - 8)));
  }
  if (Succeeded(result) && hasFact) {
    result = PatchLe32(out, factOffset + kChunkHeaderBytes, writtenFrames);
  }
  if (Succeeded(result) && !rf64) result = PatchLe32(out, dataHeader + 4, dataLength);
  return result;
}

}  // namespace audio
