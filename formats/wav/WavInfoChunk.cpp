/*
 * Maps INFO identifiers to tag slots through one table closed by a zero identifier, used in both
 * directions. Reading copies an entry's text, capped in length, into a tag. Writing first sizes
 * the list with InfoListSize, then emits the entries in the same tag order with WriteInfoList, so
 * both must apply the same filter.
 */
#include "formats/wav/WavInfoChunk.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/File.h"

namespace audio {

const InfoTag kInfoTagTable[] = {
    {FourCC("IART"), kTagArtist},
    {FourCC("ICMT"), kTagComment},
    {FourCC("ICOP"), kTagCopyright},
    {FourCC("ICRD"), kTagYear},
    {FourCC("IENG"), kTagEngineer},
    {FourCC("IGNR"), kTagGenre},
    {FourCC("INAM"), kTagTitle},
    {FourCC("IPRD"), kTagAlbum},
    {FourCC("ISBJ"), kTagSubject},
    {FourCC("ISRC"), kTagPublisher},
    // The track number under the name ffmpeg and ExifTool read as one;
    // "IPRT", which some writers use, is read too.
    {FourCC("ITRK"), kTagTrack},
    {FourCC("IPRT"), kTagTrack},
    {0, 0},
};

bool InfoIdToTag(u32 id, int* tag) {
  for (const InfoTag* entry = kInfoTagTable; entry->id != 0; ++entry) {
    if (entry->id == id) {
      *tag = entry->tag;
      return true;
    }
  }
  return false;
}

// Two entries share kTagTrack, so writing uses the first, ITRK, while reading accepts both.
bool TagToInfoId(int tag, u32* id) {
  for (const InfoTag* entry = kInfoTagTable; entry->id != 0; ++entry) {
    if (entry->tag == tag) {
      *id = entry->id;
      return true;
    }
  }
  return false;
}

void ReadInfoText(FileHandle file, u64 bodyOffset, u32 available, int tag, TaggedSource* target,
                  int* readError) {
  // Allocates one byte past the text; SetTag gets the count actually read, which is shorter after
  // a failed or partial read.
  const u32 wanted = available < kMaxInfoTextBytes ? available : kMaxInfoTextBytes;
  std::unique_ptr<char[]> text(new (std::nothrow) char[wanted + 1]);
  if (!text) return;
  const u32 got = platform::ReadAt(file, bodyOffset, text.get(), wanted, readError);
  target->SetTag(tag, text.get(), static_cast<int>(got));
}

namespace {

// Size field of a text entry: the text and its NUL, rounded up to even.
u32 TextEntrySize(const char* text) {
  // For example, "Rock" takes 4 + 1 = 5 bytes, rounded up to 6.
  return EvenSize(static_cast<u32>(std::strlen(text)) + 1);
}

void WriteTextEntry(ChunkWriter& out, u32 id, const char* text) {
  const u32 length = static_cast<u32>(std::strlen(text)) + 1;
  out.Header(id, EvenSize(length));
  out.Bytes(text, length);
  out.Zeros(EvenSize(length) - length);
}

}  // namespace

u32 InfoListSize(const char* const* tags) {
  // Starts at 4 for the INFO form type. The software entry is always counted, so the size never
  // falls below it.
  u32 size = 4;
  u32 id;
  for (int tag = 0; tag < kTagCount; ++tag) {
    if (tags[tag] != nullptr && tags[tag][0] != '\0' && TagToInfoId(tag, &id)) {
      size += kChunkHeaderBytes + TextEntrySize(tags[tag]);
    }
  }
  return size + kChunkHeaderBytes + TextEntrySize(kInfoSoftwareText);
}

void WriteInfoList(ChunkWriter& out, const char* const* tags) {
  out.Header(FourCC("LIST"), InfoListSize(tags));
  out.Le32(FourCC("INFO"));
  u32 id;
  for (int tag = 0; tag < kTagCount; ++tag) {
    if (tags[tag] != nullptr && tags[tag][0] != '\0' && TagToInfoId(tag, &id)) {
      WriteTextEntry(out, id, tags[tag]);
    }
  }
  WriteTextEntry(out, FourCC("ISFT"), kInfoSoftwareText);
}

}  // namespace audio
