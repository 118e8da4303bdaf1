// Reads RIFF WAVE files, and their RF64 form for more than 4 GiB: the format,
// where the samples lie and the metadata chunks, which become tags.
#pragma once

#include "core/FileReaderSource.h"
#include "formats/wav/WavCueChunk.h"
#include "formats/wav/WavDs64Chunk.h"

namespace audio {

class WavReader : public FileReaderSource {
 public:
  WavReader(FileHandle file, const char* path, const FileFormatDesc* desc)
      : FileReaderSource(file, path, desc) {}

  // Walks the chunk tree once.
  [[nodiscard]] ResultCode Open() override;

  // The fmt chunk's tag; 1 or 3 after an extensible chunk.
  u16 formatTag() const { return formatTag_; }

 private:
  // Walks the chunks in [start, end); `stop` receives the offset where the
  // walk ended (the end of the last chunk, which may lie past `end`).
  [[nodiscard]] ResultCode WalkChunks(u64 start, u64 end, int depth, u64* stop = nullptr);
  [[nodiscard]] ResultCode HandleChunk(u32 id, u64 pos, u64 size, u64 next, int depth);
  [[nodiscard]] ResultCode OpenRf64(u64 body);
  [[nodiscard]] ResultCode ReadFmt(u64 body, u32 available);
  [[nodiscard]] ResultCode ReadData(u64 body, u64 size);
  // The real size of a chunk whose header gives `size`.
  u64 ChunkSize(u32 id, u32 size) const;
  // Reads from the file, keeping the first failure in readError_.
  u32 ReadAt(u64 offset, void* buffer, u32 size);

  u16 formatTag_ = 0;
  // The system's code of the first read that failed while opening; 0 if none.
  int readError_ = 0;
  u64 fileSize_ = 0;
  // Bytes of sample data the last data chunk holds within the file, and the
  // bytes its size announced where that is more (a file cut short), else 0.
  u64 dataBytes_ = 0;
  u64 cutDataBytes_ = 0;
  // The frames a fact chunk gave; 0 without one.
  u32 factFrames_ = 0;
  CueTable cues_;
  bool rf64_ = false;
  // The RIFF size was too small for the chunks, which were walked to the
  // file end.
  bool walkedPastRiff_ = false;
  Ds64 ds64_;
};

}  // namespace audio
