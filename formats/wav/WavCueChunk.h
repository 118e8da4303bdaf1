// The "cue " chunk with its labels in LIST "adtl" "labl": marker positions
// with names, carried as the cue list tag.
#pragma once

#include <memory>

#include "core/FileFormatDesc.h"
#include "core/TaggedSource.h"
#include "core/Types.h"
#include "formats/wav/WavChunkIo.h"

namespace audio {

constexpr u32 kCuePointBytes = 24;
// The longest label the reader takes.
constexpr u32 kMaxLabelBytes = 511;
// The label buffer of the writer; GetCue cuts longer labels.
constexpr int kCueLabelBufferBytes = 512;

struct CuePoint {
  u32 identifier = 0;
  u32 position = 0;
  u32 sampleOffset = 0;
  // Where the label text lies in the file; 0 when the point has none.
  u64 labelOffset = 0;
  u32 labelLength = 0;
};

// The cue points of a file while it is being opened.
class CueTable {
 public:
  // Replaces the table by the points of a cue body of `available` bytes at
  // `bodyOffset`. A point count beyond the body is cut to the points the body
  // holds.
  // A failed read sets `*readError` as platform::ReadAt does.
  void Load(FileHandle file, u64 bodyOffset, u32 available, int* readError = nullptr);
  // Gives the first point with `identifier` the label of `length` bytes at
  // `textOffset`; a label without its point is ignored.
  void AttachLabel(u32 identifier, u64 textOffset, u32 length);
  // Appends one cue list entry per labelled point, in the order of the cue
  // chunk. A failed read sets `*readError` as platform::ReadAt does.
  void AddCuesTo(FileHandle file, TaggedSource* target, int* readError = nullptr) const;

  u32 count() const { return count_; }
  const CuePoint& point(u32 index) const { return points_[index]; }

 private:
  std::unique_ptr<CuePoint[]> points_;
  u32 count_ = 0;
};

// Sizes of the chunks that carry a cue list.
struct CueLayout {
  u32 count = 0;
  u32 cueSize = 4;   // the point count, then the points
  u32 adtlSize = 4;  // the form type, then the labl chunks
};

CueLayout MeasureCueList(const char* list);
// Writes "cue " and LIST "adtl" for a list with at least one entry; points
// and labels are numbered from 1 in list order.
void WriteCueChunks(ChunkWriter& out, const char* list, const CueLayout& layout);

}  // namespace audio
