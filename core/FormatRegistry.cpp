/*
 * Keeps a sorted, growable array of format descriptors and answers look-ups over it: readers are
 * chosen by an extension pattern score plus a content probe, writers by exact extension. The open
 * functions resolve an index or kAutoFormat to a descriptor, then hold the file in a ScopedFile
 * and release it only once the reader or writer exists, so each failure return closes the handle.
 * Sub-format lists end at an entry whose name is null.
 */
#include "core/FormatRegistry.h"

#include <cstring>
#include <new>

#include "core/FileWriterSink.h"
#include "core/Stage.h"

namespace audio {
namespace {

char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char LowerCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool HasReader(const FileFormatDesc* desc) {
  return desc->openReader != nullptr;
}
bool HasWriter(const FileFormatDesc* desc) {
  return desc->openWriter != nullptr;
}

}  // namespace

// Returned by SubFormatNamed for a name no list holds: it is non-null, so a caller can tell an
// unknown name from no name at all.
const SubFormat kUnlistedSubFormat = {""};

const SubFormat* FindSubFormat(const SubFormat* list, const char* name) {
  if (list == nullptr || name == nullptr) return nullptr;
  for (; list->name != nullptr; ++list) {
    if (std::strcmp(list->name, name) == 0) return list;
  }
  return nullptr;
}

const SubFormat* SubFormatNamed(const SubFormat* list, const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  const SubFormat* entry = FindSubFormat(list, name);
  return entry != nullptr ? entry : &kUnlistedSubFormat;
}

// Compares lower-cased unsigned bytes and returns their difference at the first mismatch or the
// shared terminator, so "WAV" and "wav" give 0.
int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int ca = static_cast<unsigned char>(LowerCase(*a));
    const int cb = static_cast<unsigned char>(LowerCase(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// A path without a '.' gives a pointer to its own terminator, an empty string still inside `path`.
const char* PathExtension(const char* path) {
  if (path == nullptr) return "";
  const char* dot = std::strrchr(path, '.');
  return dot != nullptr ? dot + 1 : path + std::strlen(path);
}

// Each step returns at either terminator, so neither string is read past its end. Example: "w?v"
// against "WAV" matches W, takes A for "?", matches V and then both terminators, giving
// kNameScoreMatch. "wav" against "wave" fails at the fourth character. "mp*" matches any extension
// starting with "mp".
int MatchExtensionPattern(const char* pattern, const char* extension) {
  if (*pattern == '\0') return kNameScoreEmptyPattern;
  for (size_t i = 0;; ++i) {
    char p = FoldCase(pattern[i]);
    const char e = FoldCase(extension[i]);
    if (p == '*') return kNameScoreMatch;
    // "?" stands for whatever is there, so it also matches the very end.
    if (p == '?') p = e;
    if (p != e) return kNameScoreMismatch;
    if (p == '\0') return kNameScoreMatch;
  }
}

FormatRegistry::~FormatRegistry() {
  Clear();
}

void FormatRegistry::Clear() {
  delete[] entries_;
  entries_ = nullptr;
  count_ = 0;
  capacity_ = 0;
}

void FormatRegistry::RegisterFormat(const FileFormatDesc* desc) {
  // Grows by 16 slots before the duplicate test. On allocation failure the old array stays intact.
  if (count_ >= capacity_) {
    const int grown = capacity_ + 16;
    auto** entries = new (std::nothrow) const FileFormatDesc*[grown];
    if (entries == nullptr) return;  // the format stays unregistered
    for (int i = 0; i < count_; ++i) entries[i] = entries_[i];
    delete[] entries_;
    entries_ = entries;
    capacity_ = grown;
  }
  int at = count_;
  // The insertion point is the first entry that sorts at or after `desc`, by extension and then
  // description, ignoring case; ties go before the existing entry. Example: "aif" goes before
  // "aiff", because its terminator compares lower than 'f'.
  for (int i = 0; i < count_; ++i) {
    const int byExtension = CompareNoCase(desc->extension, entries_[i]->extension);
    if (byExtension < 0 ||
        (byExtension == 0 && CompareNoCase(desc->description, entries_[i]->description) <= 0)) {
      at = i;
      break;
    }
  }
  // The duplicate test looks only at the insertion point, where an earlier registration of the
  // same descriptor is found when no other entry sorts equal to it.
  if (at < count_ && entries_[at] == desc) return;
  for (int i = count_; i > at; --i) entries_[i] = entries_[i - 1];
  entries_[at] = desc;
  ++count_;
}

int FormatRegistry::DetectFormat(const char* path, FileHandle file, int* confidence,
                                 int* readError) const {
  u8 head[kProbeHeadSize] = {};
  const bool haveFile = file != platform::kInvalidFile;
  if (haveFile) {
    // A short head stays zero-filled, as the probes expect; a failed read
    // is told through `readError`.
    (void)platform::ReadAt(file, 0, head, kProbeHeadSize, readError);
    // The reader that takes the file over starts at its beginning: not
    // getting back there is a failed read too.
    if (platform::FileSeek(file, 0, platform::SeekOrigin::kBegin) < 0 && readError != nullptr &&
        *readError == 0) {
      *readError = platform::LastFileError();
    }
  }
  const char* extension = PathExtension(path);

  int best = 0;
  int bestIndex = -1;
  for (int i = 0; i < count_; ++i) {
    const FileFormatDesc* desc = entries_[i];
    if (!HasReader(desc)) continue;
    // A null extension scores as the empty pattern. Without a file, no probe is called and each
    // reader gets kProbeScoreNeutral, so the name decides.
    int score = MatchExtensionPattern(desc->extension != nullptr ? desc->extension : "", extension);
    score += (desc->probe != nullptr && haveFile) ? desc->probe(head) : kProbeScoreNeutral;
    // Strictly greater, so among equal scores the entry earliest in sorted order wins, and a
    // reader must score above 0.
    if (score > best) {
      best = score;
      bestIndex = i;
    }
  }
  // A name match alone (3) is below the threshold of 4, so the probe must add at least 1; an empty
  // pattern (1) needs 3 from it.
  if (best < kDetectThreshold) {
    if (confidence != nullptr) *confidence = 0;
    return -1;
  }
  // Integer division rounds the percentage down; a name match plus a certain probe gives exactly
  // 100.
  if (confidence != nullptr) *confidence = best * 100 / kDetectBestScore;
  return bestIndex;
}

// No pattern matching here: the whole extension must be equal, ignoring case.
int FormatRegistry::FindWriterByExtension(const char* path) const {
  const char* extension = PathExtension(path);
  for (int i = 0; i < count_; ++i) {
    if (HasWriter(entries_[i]) && CompareNoCase(entries_[i]->extension, extension) == 0) return i;
  }
  return -1;
}

// The writer at *index itself is returned when it has one, so an enumerating caller passes the
// found index plus one next time.
bool FormatRegistry::NextWriterFormat(int* index, const char** extension,
                                      const char** description) const {
  if (*index < 0 || *index >= count_) return false;
  for (int i = *index; i < count_; ++i) {
    if (HasWriter(entries_[i])) {
      *index = i;
      *extension = entries_[i]->extension;
      *description = entries_[i]->description;
      return true;
    }
  }
  return false;
}

// Stops at the null-named terminator, so a subIndex past the list's end gives false. The channel
// range is the descriptor's, the same for each sub-format.
bool FormatRegistry::GetWriterSubFormat(int index, int subIndex, const char** name,
                                        int* maxChannels, int* minChannels) const {
  if (index < 0 || index >= count_ || subIndex < 0) return false;
  const FileFormatDesc* desc = entries_[index];
  if (!HasWriter(desc) || desc->subFormats == nullptr) return false;
  const SubFormat* entry = desc->subFormats;
  for (int i = 0; i < subIndex && entry->name != nullptr; ++i) ++entry;
  if (entry->name == nullptr) return false;
  *name = entry->name;
  if (maxChannels != nullptr) *maxChannels = desc->maxChannels;
  if (minChannels != nullptr) *minChannels = desc->minChannels;
  return true;
}

ResultCode FormatRegistry::OpenSource(FileReaderSource** out, const char* path,
                                      int formatIndex) const {
  *out = nullptr;
  platform::ScopedFile file(platform::OpenFileForReading(path));
  if (!file.IsOpen()) return kCantOpenFile;
  if (formatIndex == kAutoFormat) {
    int readError = 0;
    formatIndex = DetectFormat(path, file.Get(), nullptr, &readError);
    // Checked before the detection result, so an unreadable file reports kCantReadFile rather than
    // kUnsupportedFileFormat.
    if (readError != 0) return kCantReadFile;
    if (formatIndex == -1) return kUnsupportedFileFormat;
  } else if (formatIndex < 0 || formatIndex >= count_ || !HasReader(entries_[formatIndex])) {
    return kInvalidParameter;
  }
  const FileFormatDesc* desc = entries_[formatIndex];
  FileReaderSource* reader = desc->openReader(file.Get(), path, desc);
  if (reader == nullptr) return kOutOfMemory;
  file.Release();  // the reader owns it now
  *out = reader;
  return kOk;
}

ResultCode FormatRegistry::OpenSink(FileWriterSink** out, const char* path,
                                    const WriterSettings& settings, int formatIndex) const {
  *out = nullptr;
  const FileFormatDesc* desc = nullptr;
  // The writer is resolved before OpenWriter creates any file, so a bad index or extension creates
  // no output.
  const ResultCode result = WriterAt(path, formatIndex, &desc);
  if (Failed(result)) return result;
  return OpenWriter(out, desc, path, settings);
}

ResultCode FormatRegistry::OpenStreamSink(FileWriterSink** out, FileHandle file, const char* path,
                                          const WriterSettings& settings, int formatIndex) const {
  *out = nullptr;
  // Owning the handle first closes it on every failure return, including a failed WriterAt.
  platform::ScopedFile owned(file);
  if (!owned.IsOpen()) return kCantCreateFile;
  const FileFormatDesc* desc = nullptr;
  const ResultCode result = WriterAt(path, formatIndex, &desc);
  if (Failed(result)) return result;
  return OpenStreamWriter(out, desc, owned.Release(), path, settings);
}

ResultCode FormatRegistry::WriterAt(const char* path, int formatIndex,
                                    const FileFormatDesc** desc) const {
  if (formatIndex == kAutoFormat) {
    formatIndex = FindWriterByExtension(path);
    if (formatIndex == -1) return kUnsupportedFileFormat;
  } else if (formatIndex < 0 || formatIndex >= count_ || !HasWriter(entries_[formatIndex])) {
    return kInvalidParameter;
  }
  *desc = entries_[formatIndex];
  return kOk;
}

ResultCode OpenWriter(FileWriterSink** out, const FileFormatDesc* desc, const char* path,
                      const WriterSettings& settings) {
  *out = nullptr;
  if (desc == nullptr || !HasWriter(desc)) return kInvalidParameter;
  // Created only after the descriptor is checked. A null writer is reported as kOutOfMemory, and
  // the ScopedFile then closes the handle.
  platform::ScopedFile file(platform::CreateFileForWriting(path));
  if (!file.IsOpen()) return kCantCreateFile;
  FileWriterSink* writer = desc->openWriter(file.Get(), path, settings, desc);
  if (writer == nullptr) return kOutOfMemory;
  file.Release();
  *out = writer;
  return kOk;
}

ResultCode OpenStreamWriter(FileWriterSink** out, const FileFormatDesc* desc, FileHandle file,
                            const char* path, const WriterSettings& settings) {
  *out = nullptr;
  platform::ScopedFile owned(file);
  if (!owned.IsOpen()) return kCantCreateFile;
  if (desc == nullptr || !HasWriter(desc)) return kInvalidParameter;
  if (!desc->streams) return kUnsupportedFileFormat;
  FileWriterSink* writer = desc->openWriter(owned.Get(), path, settings, desc);
  if (writer == nullptr) return kOutOfMemory;
  owned.Release();
  // Set right after construction, before the caller can run the writer.
  writer->SetStreaming(true);
  *out = writer;
  return kOk;
}

}  // namespace audio
