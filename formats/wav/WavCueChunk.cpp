#include "formats/wav/WavCueChunk.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/ByteOrder.h"
#include "platform/File.h"

namespace audio {

void CueTable::Load(FileHandle file, u64 bodyOffset, u32 available, int* readError) {
  points_.reset();
  count_ = 0;
  u8 head[4];
  if (available < 4 || platform::ReadAt(file, bodyOffset, head, 4, readError) != 4) return;
  // The count comes from the file: only points that lie within the chunk
  // are loaded, so it can neither allocate nor read beyond it.
  const u32 fitting = (available - 4) / kCuePointBytes;
  u32 wanted = ReadLe32(head);
  if (wanted > fitting) wanted = fitting;
  if (wanted == 0) return;
  std::unique_ptr<CuePoint[]> points(new (std::nothrow) CuePoint[wanted]);
  if (!points) return;

  constexpr u32 kPointsPerRead = 128;
  u8 bytes[kPointsPerRead * kCuePointBytes];
  u32 loaded = 0;
  u64 offset = bodyOffset + 4;
  while (loaded < wanted) {
    const u32 n = wanted - loaded < kPointsPerRead ? wanted - loaded : kPointsPerRead;
    const u32 got =
        platform::ReadAt(file, offset, bytes, n * kCuePointBytes, readError) / kCuePointBytes;
    for (u32 i = 0; i < got; ++i) {
      const u8* p = bytes + i * kCuePointBytes;
      CuePoint& point = points[loaded + i];
      point.identifier = ReadLe32(p);
      point.position = ReadLe32(p + 4);
      // p + 8: chunk identifier, p + 12 and p + 16: chunk and block start.
      point.sampleOffset = ReadLe32(p + 20);
    }
    loaded += got;
    if (got < n) break;
    offset += u64{n} * kCuePointBytes;
  }
  points_ = std::move(points);
  count_ = loaded;
}

void CueTable::AttachLabel(u32 identifier, u64 textOffset, u32 length) {
  for (u32 i = 0; i < count_; ++i) {
    if (points_[i].identifier == identifier) {
      points_[i].labelOffset = textOffset;
      points_[i].labelLength = length;
      return;
    }
  }
}

namespace {

// A text that grows by doubling and reports when memory runs out instead of
// throwing.
class TextBuilder {
 public:
  bool Append(const char* text, size_t length) {
    if (length > capacity_ - size_) {
      size_t capacity = capacity_ == 0 ? 256 : capacity_;
      while (length > capacity - size_) capacity *= 2;
      std::unique_ptr<char[]> grown(new (std::nothrow) char[capacity]);
      if (!grown) return false;
      if (size_ > 0) std::memcpy(grown.get(), text_.get(), size_);
      text_ = std::move(grown);
      capacity_ = capacity;
    }
    std::memcpy(text_.get() + size_, text, length);
    size_ += length;
    return true;
  }
  const char* data() const { return text_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> text_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace

void CueTable::AddCuesTo(FileHandle file, TaggedSource* target, int* readError) const {
  // The entries are those AddCue would append one by one; building the list
  // once keeps a file with many cue points from costing quadratic time.
  TextBuilder list;
  char label[kMaxLabelBytes + 1];
  for (u32 i = 0; i < count_; ++i) {
    const CuePoint& point = points_[i];
    if (point.labelOffset == 0) continue;
    const u32 wanted = point.labelLength < kMaxLabelBytes ? point.labelLength : kMaxLabelBytes;
    const u32 got = platform::ReadAt(file, point.labelOffset, label, wanted, readError);
    label[got] = '\0';
    char entry[kMaxLabelBytes + 32];
    int length = std::snprintf(entry, sizeof entry, "%s%u=\"", list.size() > 0 ? "," : "",
                               static_cast<unsigned>(point.sampleOffset));
    for (const char* p = label; *p != '\0'; ++p) {
      if (*p != '"') entry[length++] = *p;
    }
    entry[length++] = '"';
    if (!list.Append(entry, static_cast<size_t>(length))) return;
  }
  if (list.size() > 0) target->SetTag(kTagCueList, list.data(), static_cast<int>(list.size()));
}

namespace {

u32 LablSize(const char* label) {
  return EvenSize(4 + static_cast<u32>(std::strlen(label)) + 1);
}

// Walks a cue list entry by entry in one pass: GetCue of entry i of the list
// equals GetCue of entry 0 at the start of entry i, which keeps long lists
// from costing quadratic time.
class CueListCursor {
 public:
  explicit CueListCursor(const char* list) : next_(list) {}

  bool Next(u32* position, char* label, int labelSize) {
    if (next_ == nullptr || !GetCue(next_, 0, position, label, labelSize)) return false;
    // Where GetCue would find entry 1: behind the first comma outside quotes.
    const char* p = next_;
    bool quoted = false;
    while (*p != '\0' && (quoted || *p != ',')) {
      if (*p == '"') quoted = !quoted;
      ++p;
    }
    next_ = *p == ',' ? p + 1 : nullptr;
    return true;
  }

 private:
  const char* next_;
};

}  // namespace

CueLayout MeasureCueList(const char* list) {
  CueLayout layout;
  CueListCursor cursor(list);
  char label[kCueLabelBufferBytes];
  u32 position;
  while (cursor.Next(&position, label, sizeof label)) {
    ++layout.count;
    layout.cueSize += kCuePointBytes;
    layout.adtlSize += kChunkHeaderBytes + LablSize(label);
  }
  return layout;
}

void WriteCueChunks(ChunkWriter& out, const char* list, const CueLayout& layout) {
  if (layout.count == 0) return;
  char label[kCueLabelBufferBytes];
  u32 position;
  out.Header(FourCC("cue "), layout.cueSize);
  out.Le32(layout.count);
  CueListCursor points(list);
  for (u32 i = 0; i < layout.count && points.Next(&position, label, sizeof label); ++i) {
    out.Le32(i + 1);
    out.Le32(position);
    out.Le32(FourCC("data"));
    out.Le32(0);  // chunk start
    out.Le32(0);  // block start
    out.Le32(position);
  }
  out.Header(FourCC("LIST"), layout.adtlSize);
  out.Le32(FourCC("adtl"));
  CueListCursor labels(list);
  for (u32 i = 0; i < layout.count && labels.Next(&position, label, sizeof label); ++i) {
    const u32 length = 4 + static_cast<u32>(std::strlen(label)) + 1;
    out.Header(FourCC("labl"), EvenSize(length));
    out.Le32(i + 1);
    out.Bytes(label, length - 4);
    out.Zeros(EvenSize(length) - length);
  }
}

}  // namespace audio
