#include "formats/mpeg/Id3v2Tag.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "formats/mpeg/Genres.h"
#include "formats/mpeg/Id3Genre.h"
#include "formats/mpeg/Id3Text.h"
#include "formats/mpeg/TagBytes.h"

namespace audio {
namespace {

constexpr u32 kTagHeaderBytes = 10;
constexpr u32 kFooterBytes = 10;
constexpr u8 kUnsynchronisationFlag = 0x80;
constexpr u8 kExtendedHeaderFlag = 0x40;
constexpr u8 kFooterFlag = 0x10;
// Tag texts are short. A frame is read at most this far, so that a size taken
// from the file cannot ask for unbounded memory.
constexpr u32 kMaxFrameTextBytes = 1u << 20;
constexpr u32 kReplayGainBytes = 8;

// The frames whose texts become tags, with their version 2.2 identifiers
// (empty where version 2.2 has no such frame).
struct FrameEntry {
  char id[5];
  char shortId[4];
  int tag;
};
constexpr FrameEntry kId3FrameTable[] = {
    {"COMM", "COM", kTagComment},
    {"TALB", "TAL", kTagAlbum},
    {"TCOM", "TCM", kTagComposer},
    {"TCON", "TCO", kTagGenre},
    {"TCOP", "TCR", kTagCopyright},
    {"TIT2", "TT2", kTagTitle},
    {"TIT3", "TT3", kTagSubject},
    {"TPE1", "TP1", kTagArtist},
    {"TPUB", "TPB", kTagPublisher},
    {"TRCK", "TRK", kTagTrack},
    {"TYER", "TYE", kTagYear},
    // Version 2.4 taggers write the year as a timestamp and the comment as a
    // user text named "comment".
    {"TDRC", "", kTagYear},
    {"TXXX", "TXX", kTagComment},
};

const FrameEntry* FindFrame(const char* id) {
  for (const FrameEntry& entry : kId3FrameTable) {
    if (std::memcmp(entry.id, id, 4) == 0) return &entry;
  }
  return nullptr;
}

const FrameEntry* FindShortFrame(const u8* id) {
  for (const FrameEntry& entry : kId3FrameTable) {
    if (entry.shortId[0] != '\0' && std::memcmp(entry.shortId, id, 3) == 0) return &entry;
  }
  return nullptr;
}

// Descriptions under which players keep their own figures in comment frames
// (iTunes' loudness, gapless and CD database entries, MusicMatch and
// MediaMonkey fields): such a frame is not the comment.
bool IsBookkeeping(const char* description, u32 length) {
  static const char* const kPrefixes[] = {"iTun", "MusicMatch_", "Songs-DB_"};
  for (const char* prefix : kPrefixes) {
    const u32 n = static_cast<u32>(std::strlen(prefix));
    if (length >= n && std::memcmp(description, prefix, n) == 0) return true;
  }
  return false;
}

// The description of the user text that taggers use for the comment, in any
// letter case.
bool IsCommentDescription(const char* text, u32 length) {
  static const char kName[] = "comment";
  if (length != sizeof kName - 1) return false;
  for (u32 i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kName[i]) return false;
  }
  return true;
}

// The year of a timestamp ("2021", "2021-05-04T10:00"): its leading digits,
// four at most.
u32 LeadingYearDigits(const char* text, u32 length) {
  u32 n = 0;
  while (n < length && n < 4 && text[n] >= '0' && text[n] <= '9') ++n;
  return n;
}

void StoreGain(TaggedSource& tags, u32 word, u32 nameCode, int tag) {
  const u32 name = word >> 13;
  const u32 originator = (word >> 10) & 7u;
  if (name != nameCode || originator == 0) return;
  float gain = static_cast<float>(word & 0x1FFu) * 0.1f;
  if ((word & 0x200u) != 0) gain = -gain;
  char text[64];
  std::snprintf(text, sizeof text, "%f dB", static_cast<double>(gain));
  tags.SetTag(tag, text, -1);
}

// How much a frame counts as the comment: a comment frame without a
// description is the comment proper, one with a description a lesser one,
// and a user text named "comment" the least. The first of the highest rank
// wins, in whichever order the frames come.
enum CommentRank { kNoComment, kUserTextComment, kDescribedComment, kPlainComment };

class FrameWalker {
 public:
  FrameWalker(platform::FileHandle file, int version, bool unsynchronised, TaggedSource& tags,
              int* readError)
      : file_(file),
        version_(version),
        unsynchronised_(unsynchronised),
        tags_(tags),
        readError_(readError) {}

  // Reads the frames in [position, end).
  void Walk(u64 position, u64 end);

 private:
  enum Landing { kNowhere, kPadding, kFrameStart };
  Landing LandingAt(u64 position, u64 end);
  u32 Version4Size(u64 position, const u8* header, u64 end);
  void ReadReplayGain(u64 data);
  void ReadTextFrame(const char* id, const FrameEntry& entry, u64 data, u32 size,
                     bool unsynchronised, u32 dataLength);
  void StoreText(const char* id, const FrameEntry& entry, char* text, u32 length, CommentRank rank);

  platform::FileHandle file_;
  int version_;
  bool unsynchronised_;
  TaggedSource& tags_;
  int* readError_;
  // A timestamp outranks a year frame, in whichever order the frames come.
  bool yearFromTimestamp_ = false;
  CommentRank commentRank_ = kNoComment;
};

// What lies at `position`: a frame header or the end of the frames, the
// padding (a zero byte), or neither.
FrameWalker::Landing FrameWalker::LandingAt(u64 position, u64 end) {
  if (position == end) return kFrameStart;
  if (position > end) return kNowhere;
  u8 id[4] = {};
  const u32 want = end - position < 4 ? static_cast<u32>(end - position) : 4;
  if (platform::ReadAt(file_, position, id, want, readError_) != want) return kNowhere;
  if (id[0] == 0) return kPadding;
  if (want < 4) return kNowhere;
  for (u8 c : id) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return kNowhere;
  }
  return kFrameStart;
}

// A version 2.4 frame size is syncsafe, but iTunes wrote plain ones: the
// plain reading is taken when it leads to the next frame and the syncsafe
// one does not (a zero byte inside a frame's data only looks like padding).
u32 FrameWalker::Version4Size(u64 position, const u8* header, u64 end) {
  const u32 syncsafe = ReadSyncsafe32(header + 4);
  const u32 plain = ReadBe32(header + 4);
  if (plain == syncsafe) return syncsafe;
  const Landing bySyncsafe = LandingAt(position + 10 + u64{syncsafe}, end);
  if (bySyncsafe == kFrameStart) return syncsafe;
  const Landing byPlain = LandingAt(position + 10 + u64{plain}, end);
  if (byPlain == kFrameStart) return plain;
  if (bySyncsafe == kNowhere && byPlain == kPadding) return plain;
  return syncsafe;
}

void FrameWalker::Walk(u64 position, u64 end) {
  const u32 headerBytes = version_ <= 2 ? 6 : 10;
  while (position < end) {
    if (end - position < headerBytes) return;
    u8 header[10] = {};
    if (platform::ReadAt(file_, position, header, headerBytes, readError_) != headerBytes) return;
    if (header[0] == 0) return;  // padding

    char id[5] = {};
    u32 size;
    bool skip = false;
    u64 data = position + headerBytes;
    const FrameEntry* entry;
    if (version_ <= 2) {
      entry = FindShortFrame(header);
      if (entry != nullptr) std::memcpy(id, entry->id, 4);
      size = ReadBe24(header + 3);
    } else {
      std::memcpy(id, header, 4);
      entry = FindFrame(id);
      size = version_ == 3 ? ReadBe32(header + 4) : Version4Size(position, header, end);
    }
    const u64 next = data + size;
    if (next > end) return;

    u32 dataSize = size;
    u32 dataLength = size;
    bool unsynchronised = false;
    if (version_ == 3) {
      skip = (header[9] & 0xC0) != 0;  // compressed or encrypted
    } else if (version_ == 4) {
      skip = (header[9] & 0x0C) != 0;
      unsynchronised = unsynchronised_ || (header[9] & 0x02) != 0;
      if ((header[9] & 0x01) != 0 && size > 4) {
        u8 field[4];
        if (platform::ReadAt(file_, data, field, 4, readError_) != 4) return;
        data += 4;
        dataSize = size - 4;
        // The data length may not make the frame reach past its own bytes.
        dataLength = ReadSyncsafe32(field);
        if (dataLength > dataSize) dataLength = dataSize;
        // Unsynchronised bytes are more than the data they carry.
        if (!unsynchronised) dataSize = dataLength;
      }
    }

    if (!skip) {
      if (std::memcmp(id, "RGAD", 4) == 0 && dataSize >= kReplayGainBytes) {
        ReadReplayGain(data);
      } else if (entry != nullptr) {
        ReadTextFrame(id, *entry, data, dataSize, unsynchronised, dataLength);
      }
    }
    position = next;
  }
}

void FrameWalker::ReadReplayGain(u64 data) {
  u8 bytes[kReplayGainBytes];
  if (platform::ReadAt(file_, data, bytes, kReplayGainBytes, readError_) != kReplayGainBytes)
    return;
  const u32 peakBits = ReadBe32(bytes);
  float peak;
  std::memcpy(&peak, &peakBits, sizeof peak);
  peak = std::fabs(peak);
  if (peak != 1.0f) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(peak));
    tags_.SetTag(kTagPeak, text, -1);
  }
  StoreGain(tags_, ReadBe16(bytes + 4), 1, kTagTrackGain);
  StoreGain(tags_, ReadBe16(bytes + 6), 2, kTagAlbumGain);
}

void FrameWalker::ReadTextFrame(const char* id, const FrameEntry& entry, u64 data, u32 size,
                                bool unsynchronised, u32 dataLength) {
  const bool comment = std::memcmp(id, "COMM", 4) == 0;
  const bool userText = std::memcmp(id, "TXXX", 4) == 0;
  const u32 prefix = comment ? 4 : 1;  // encoding byte and language code
  if (size <= prefix) return;
  const u32 bytesToRead = size < kMaxFrameTextBytes ? size : kMaxFrameTextBytes;
  u32 room = DecodedTextRoom(bytesToRead) + 1;
  if (room < kGenreTextSize) room = kGenreTextSize;  // a genre is rewritten in place
  std::unique_ptr<u8[]> bytes(new (std::nothrow) u8[bytesToRead]);
  std::unique_ptr<char[]> text(new (std::nothrow) char[room]);
  if (!bytes || !text) return;
  u32 got = platform::ReadAt(file_, data, bytes.get(), bytesToRead, readError_);
  if (unsynchronised) {
    got = Resynchronise(bytes.get(), got);
    if (got > dataLength) got = dataLength;
  }
  if (got <= prefix) return;

  const u8 encoding = bytes[0];
  if (encoding > kUtf8) return;
  const u8* field = bytes.get() + prefix;
  const u32 fieldSize = got - prefix;
  u32 length = DecodeText(encoding, field, fieldSize, text.get());
  CommentRank rank = kNoComment;
  if (userText) {
    // Only the user text named "comment" is read, and its value is the text.
    if (!IsCommentDescription(text.get(), length)) return;
    rank = kUserTextComment;
  } else if (comment) {
    // The comment is the text after the description, never the description.
    if (IsBookkeeping(text.get(), length)) return;
    rank = length == 0 ? kPlainComment : kDescribedComment;
  }
  if (rank != kNoComment) {
    if (rank <= commentRank_) return;
    // In UTF-16 the text carries its own byte-order mark.
    const u32 descriptionEnd = FieldEnd(encoding, field, fieldSize);
    length = DecodeText(encoding, field + descriptionEnd, fieldSize - descriptionEnd, text.get());
  }
  text[length] = '\0';
  StoreText(id, entry, text.get(), length, rank);
}

void FrameWalker::StoreText(const char* id, const FrameEntry& entry, char* text, u32 length,
                            CommentRank rank) {
  if (std::memcmp(id, "TDRC", 4) == 0) {
    length = LeadingYearDigits(text, length);
    if (length == 0) return;
    yearFromTimestamp_ = true;
  } else if (std::memcmp(id, "TYER", 4) == 0 && yearFromTimestamp_) {
    return;
  }
  if (std::memcmp(id, "TCON", 4) == 0) length = ResolveGenre(text, length);
  if (std::memcmp(id, "TRCK", 4) == 0) {
    if (const void* slash = std::memchr(text, '/', length)) {
      length = static_cast<u32>(static_cast<const char*>(slash) - text);
    }
  }
  // A text that leaves nothing keeps what an earlier tag block stored.
  if (!HasVisibleText(text, length)) return;
  if (rank != kNoComment) commentRank_ = rank;
  tags_.SetTag(entry.tag, text, static_cast<int>(length));
}

}  // namespace

u32 ReadId3v2Tag(platform::FileHandle file, u32 start, TaggedSource& tags, int* readError) {
  u8 header[kTagHeaderBytes];
  if (platform::ReadAt(file, start, header, kTagHeaderBytes, readError) != kTagHeaderBytes)
    return start;
  if (std::memcmp(header, "ID3", 3) != 0 || header[3] == 0xFF || header[4] == 0xFF) return start;
  for (int i = 6; i < 10; ++i) {
    if (header[i] >= 0x80) return start;
  }
  const int version = header[3];
  const u8 flags = header[5];
  const u64 total = u64{ReadSyncsafe32(header + 6)} + kTagHeaderBytes +
                    ((flags & kFooterFlag) ? kFooterBytes : 0);
  const u32 fileSize = FileSize32(file);
  if (start > fileSize || total > fileSize - start) return start;
  const u32 end = start + static_cast<u32>(total);
  if (version > 4) return end;

  u64 position = u64{start} + kTagHeaderBytes;
  u64 framesEnd = end;
  if (version == 4) {
    if ((flags & kExtendedHeaderFlag) != 0) {
      u8 extended[6];
      if (platform::ReadAt(file, position, extended, 6, readError) != 6) return end;
      // The size counts itself; one smaller than its own fields is not a
      // header that can be stepped over.
      const u32 size = ReadSyncsafe32(extended);
      if (size < 6) return end;
      position += size;
    }
    if ((flags & kFooterFlag) != 0) framesEnd -= kFooterBytes;
  } else if (version == 3 && (flags & kExtendedHeaderFlag) != 0) {
    u8 extended[10];
    if (platform::ReadAt(file, position, extended, 10, readError) != 10) return end;
    const u32 size = ReadBe32(extended);
    const u32 padding = ReadBe32(extended + 6);
    if (size < 6) return end;
    position += 4 + u64{size};
    if (position >= framesEnd || padding >= framesEnd - position) return end;
    framesEnd -= padding;
  }
  // Version 2.4 marks an unsynchronised tag in every frame as well; version
  // 2.3 unsynchronises the frame headers too, which is not undone.
  const bool unsynchronised = version == 4 && (flags & kUnsynchronisationFlag) != 0;
  FrameWalker(file, version, unsynchronised, tags, readError).Walk(position, framesEnd);
  return end;
}

const u8* SkipId3v2InBuffer(const u8* bytes, u32 limit) {
  if (limit <= 9 || std::memcmp(bytes, "ID3", 3) != 0) return bytes;
  const u32 total = ReadSyncsafe32(bytes + 6) + kTagHeaderBytes +
                    ((bytes[5] & kFooterFlag) != 0 ? kFooterBytes : 0);
  return total < limit ? bytes + total : nullptr;
}

}  // namespace audio
