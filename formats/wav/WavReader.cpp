#include "formats/wav/WavReader.h"

#include "core/ByteOrder.h"
#include "core/FileFormatDesc.h"
#include "formats/wav/WavChunkIo.h"
#include "formats/wav/WavFactChunk.h"
#include "formats/wav/WavFmtChunk.h"
#include "formats/wav/WavInfoChunk.h"
#include "formats/wav/WavRgadChunk.h"
#include "formats/wav/WavSmplChunk.h"
#include "platform/File.h"

namespace audio {
namespace {

// Real files nest two lists at most (RIFF, then LIST); a file that nests
// deeper is not walked further, so that it cannot exhaust the stack.
constexpr int kMaxListDepth = 8;

// A ds64 table names the few chunks besides data that outgrow 32 bits; a
// table longer than this is read only this far, so that a length taken from
// the file cannot ask for unbounded memory.
constexpr u32 kMaxDs64TableEntries = 256;

constexpr u32 kIdRiff = FourCC("RIFF");
constexpr u32 kIdRf64 = FourCC("RF64");
constexpr u32 kIdDs64 = FourCC("ds64");
constexpr u32 kIdList = FourCC("LIST");
constexpr u32 kIdWave = FourCC("WAVE");
constexpr u32 kIdInfo = FourCC("INFO");
constexpr u32 kIdAdtl = FourCC("adtl");
constexpr u32 kIdFmt = FourCC("fmt ");
constexpr u32 kIdData = FourCC("data");
constexpr u32 kIdFact = FourCC("fact");
constexpr u32 kIdCue = FourCC("cue ");
constexpr u32 kIdLabl = FourCC("labl");
constexpr u32 kIdSmpl = FourCC("smpl");
constexpr u32 kIdRgad = FourCC("rgad");

}  // namespace

ResultCode WavReader::Open() {
  bitsPerSample = 0;
  dataOffset = 0;
  frames = 0;
  SetAnnouncedFrames(0);
  cutDataBytes_ = 0;
  factFrames_ = 0;
  cues_ = CueTable();
  rf64_ = false;
  walkedPastRiff_ = false;
  ds64_ = Ds64();
  const i64 size = platform::FileSize(file());
  fileSize_ = size > 0 ? static_cast<u64>(size) : 0;

  readError_ = 0;
  const ResultCode walk = WalkChunks(0, fileSize_, 0);
  cues_.AddCuesTo(file(), this, &readError_);
  cues_ = CueTable();

  // What a failed read left unread is no sign of a malformed file.
  if (readError_ != 0) return ReadFailed(readError_);
  if (Failed(walk)) return walk;
  if (bitsPerSample == 0) {
    SetRefusal("no fmt chunk");
    return kInvalidFile;
  }
  if (dataOffset == 0) {
    SetRefusal("no data chunk");
    return kNoAudioData;
  }
  // The frames of every format the reader takes (PCM, float, G.711) have a
  // fixed size, so the data chunk tells how many there are; a fact chunk that
  // claims more (as in a file cut short) would make reading run past them.
  const u32 frameBytes = channels * (static_cast<u32>(bitsPerSample) / 8);
  const u64 dataFrames = dataBytes_ / frameBytes;
  if (frames > dataFrames) frames = static_cast<u32>(dataFrames);
  // A data chunk cut short announced more: as many frames as its size says,
  // or the fact chunk's count where that is fewer.
  if (cutDataBytes_ != 0) {
    u64 announced = cutDataBytes_ / frameBytes;
    if (factFrames_ != 0 && factFrames_ < announced) announced = factFrames_;
    SetAnnouncedFrames(announced);
  }
  return kOk;
}

ResultCode WavReader::WalkChunks(u64 start, u64 end, int depth, u64* stop) {
  if (end > fileSize_) end = fileSize_;
  u64 pos = start;
  if (stop != nullptr) *stop = start;
  while (pos + kChunkHeaderBytes < end) {
    if (stop != nullptr) *stop = pos;
    u8 header[kChunkHeaderBytes];
    if (ReadAt(pos, header, kChunkHeaderBytes) != kChunkHeaderBytes) return kOk;
    const u32 id = ReadLe32(header);
    const u64 size = ChunkSize(id, ReadLe32(header + 4));
    // Odd-sized chunks are followed by a pad byte.
    const u64 next = pos + kChunkHeaderBytes + size + (size & 1u);
    const ResultCode result = HandleChunk(id, pos, size, next, depth);
    if (Failed(result)) return result;
    // An RF64 chunk spans the file by its ds64 size, not by its 32-bit one:
    // nothing follows it that is worth a walk.
    if (id == kIdRf64 && rf64_) return kOk;
    // Nor after a RIFF chunk whose chunks were walked to the file end.
    if (id == kIdRiff && walkedPastRiff_) return kOk;
    pos = next;
  }
  if (stop != nullptr) *stop = pos;
  return kOk;
}

u32 WavReader::ReadAt(u64 offset, void* buffer, u32 size) {
  return platform::ReadAt(file(), offset, buffer, size, &readError_);
}

u64 WavReader::ChunkSize(u32 id, u32 size) const {
  if (!rf64_) return size;
  // The data size always comes from ds64; another chunk's only when its own
  // field defers to the table and the table lists it.
  if (id == kIdData) return ds64_.dataSize;
  u64 listed;
  if (size == kDeferredSize && ds64_.ChunkSize(id, &listed)) return listed;
  return size;
}

ResultCode WavReader::HandleChunk(u32 id, u64 pos, u64 size, u64 next, int depth) {
  const u64 body = pos + kChunkHeaderBytes;
  // The part of the body that the file really holds: no field is read beyond
  // the chunk or the file, whatever the size field claims. Fields are small,
  // so 32 bits reach every one of them.
  const u64 inFile = fileSize_ > body ? fileSize_ - body : 0;
  const u64 inChunk = size < inFile ? size : inFile;
  const u32 available = inChunk < 0xFFFFFFFFu ? static_cast<u32>(inChunk) : 0xFFFFFFFFu;

  switch (id) {
    case kIdRf64:
      // Only a file's outermost chunk can be RF64.
      if (pos != 0 || depth != 0) return kOk;
      return OpenRf64(body);
    case kIdRiff:
    case kIdList: {
      // The outermost RIFF chunk's form type is read even when its size
      // claims no room for it (see below).
      const bool outermost = id == kIdRiff && depth == 0;
      u8 form[4];
      if ((available < 4 && !outermost) || ReadAt(body, form, 4) != 4) return kOk;
      const u32 type = ReadLe32(form);
      if ((type == kIdWave || type == kIdInfo || type == kIdAdtl) && depth < kMaxListDepth) {
        u64 stop = next;
        const ResultCode result = WalkChunks(body + 4, next, depth + 1, &stop);
        if (Failed(result) || !outermost) return result;
        // Streaming writers leave the RIFF size at 0 or 8 and never come back
        // to it. When the chunks inside it give no fmt or no data, those that
        // follow are walked up to the file end, as libsndfile and ffmpeg do;
        // a file that opens by its RIFF size stays as it is.
        if ((bitsPerSample == 0 || dataOffset == 0) && stop < fileSize_) {
          walkedPastRiff_ = true;
          return WalkChunks(stop, fileSize_, depth + 1);
        }
        return kOk;
      }
      return kOk;
    }
    case kIdFmt:
      return ReadFmt(body, available);
    case kIdData:
      return ReadData(body, size);
    case kIdFact: {
      u8 bytes[kFactBytes];
      u32 count = ParseFactChunk(
          bytes, ReadAt(body, bytes, available < kFactBytes ? available : kFactBytes));
      // An RF64 fact count that defers to ds64 takes its sample count; one
      // too large to announce gives none, and the data size decides.
      if (rf64_ && count == kDeferredSize) {
        count = ds64_.sampleCount < kUnknownLength ? static_cast<u32>(ds64_.sampleCount) : 0;
      }
      if (count != 0) {
        frames = count;
        factFrames_ = count;
      }
      return kOk;
    }
    case kIdCue:
      cues_.Load(file(), body, available, &readError_);
      return kOk;
    case kIdLabl: {
      u8 bytes[4];
      if (available >= 4 && ReadAt(body, bytes, 4) == 4) {
        cues_.AttachLabel(ReadLe32(bytes), body + 4, available - 4);
      }
      return kOk;
    }
    case kIdSmpl: {
      u8 bytes[kSmplMaxBytes];
      const u32 got = ReadAt(body, bytes, available < kSmplMaxBytes ? available : kSmplMaxBytes);
      ReadSmplChunk(bytes, got, this);
      return kOk;
    }
    case kIdRgad: {
      u8 bytes[kRgadBytes];
      ReadRgadChunk(bytes, ReadAt(body, bytes, available < kRgadBytes ? available : kRgadBytes),
                    this);
      return kOk;
    }
    default: {
      // INFO texts are taken at any depth, not only inside LIST INFO.
      int tag;
      if ((id & 0xFFu) == 'I' && InfoIdToTag(id, &tag)) {
        ReadInfoText(file(), body, available, tag, this, &readError_);
      }
      return kOk;
    }
  }
}

ResultCode WavReader::OpenRf64(u64 body) {
  // The form type, then the ds64 chunk, which must come first.
  u8 head[4 + kChunkHeaderBytes + kDs64Bytes];
  if (ReadAt(body, head, sizeof head) != sizeof head) return kInvalidFile;
  if (ReadLe32(head) != kIdWave) return kOk;
  const u32 ds64Size = ReadLe32(head + 8);
  if (ReadLe32(head + 4) != kIdDs64 || !ParseDs64Chunk(head + 12, ds64Size, &ds64_)) {
    return kInvalidFile;
  }
  // Only the entries that lie inside the chunk are taken.
  const u64 tableStart = body + sizeof head;
  u32 entries = (ds64Size - kDs64Bytes) / kDs64TableEntryBytes;
  if (entries > ds64_.tableLength) entries = ds64_.tableLength;
  if (entries > kMaxDs64TableEntries) entries = kMaxDs64TableEntries;
  for (u32 i = 0; i < entries; ++i) {
    u8 entry[kDs64TableEntryBytes];
    if (ReadAt(tableStart + u64{i} * kDs64TableEntryBytes, entry, kDs64TableEntryBytes) !=
        kDs64TableEntryBytes) {
      break;
    }
    ParseDs64TableEntry(entry, &ds64_);
  }
  rf64_ = true;
  // The RIFF size from ds64 bounds the walk as the 32-bit one does in RIFF.
  const u64 end = ds64_.riffSize > fileSize_ ? fileSize_ : kChunkHeaderBytes + ds64_.riffSize;
  return WalkChunks(body + 4, end, 1);
}

ResultCode WavReader::ReadFmt(u64 body, u32 available) {
  u8 bytes[kFmtExtensibleBytes];
  const u32 got =
      ReadAt(body, bytes, available < kFmtExtensibleBytes ? available : kFmtExtensibleBytes);
  WavFmt format;
  const ResultCode result = ParseFmtChunk(bytes, got, &format);
  if (Failed(result)) {
    SetRefusal("fmt chunk with a sample format that is not supported or not valid");
    return result;
  }
  // Every channel needs its own buffer; past this the file is not one we can
  // take, however much memory there is.
  if (desc() != nullptr && format.channels > static_cast<u32>(desc()->maxChannels)) {
    SetRefusal("%u channels, more than the reader takes", static_cast<unsigned>(format.channels));
    return kUnsupportedChannelFormat;
  }
  formatTag_ = format.formatTag;
  channels = format.channels;
  rate = format.rate;
  sampleFormat = format.sampleFormat;
  unsignedSamples = format.unsignedSamples;
  if (format.extensible) SetChannelMask(format.channelMask);
  return SetBitsFromSampleFormat();
}

ResultCode WavReader::ReadData(u64 body, u64 size) {
  // Sample data beyond 32-bit offsets cannot be reached.
  if (body > 0xFFFFFFFFu) return kOk;
  // Without a format there is no frame size to divide by.
  if (frames == 0 && bitsPerSample == 0) {
    SetRefusal("data chunk before fmt chunk");
    return kInvalidFile;
  }
  dataOffset = static_cast<u32>(body);
  // A size of 0 means "up to the end of the file"; a size beyond the end of a
  // truncated file is cut to what is there, so that reading ends cleanly.
  const u64 inFile = fileSize_ > body ? fileSize_ - body : 0;
  const u64 bytes = size == 0 || size > inFile ? inFile : size;
  dataBytes_ = bytes;
  // The open sizes of a stream (0, or all ones) announce no length.
  const bool open = size == 0 || size == 0xFFFFFFFFu || size == ~u64{0};
  cutDataBytes_ = !open && size > inFile ? size : 0;
  if (frames == 0) {
    const u64 count = bytes / channels / (static_cast<u32>(bitsPerSample) / 8);
    // More frames than a stream can announce would wrap around to a shorter
    // stream: refused rather than cut short.
    if (count >= kUnknownLength) return kUnsupportedDataFormat;
    frames = static_cast<u32>(count);
  }
  return kOk;
}

}  // namespace audio
