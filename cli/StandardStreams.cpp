/*
 * Handles "-" as the input or the output of a conversion. Fill reads a probe head from the
 * standard input and picks an extension with ExtensionByContent. It then creates a temporary file
 * and writes the head followed by the rest of the stream. Unname and SpooledInputMorph hide the
 * spool's path, and a title taken from it, from the reader and the output. For output,
 * StreamTypeName gives the name that selects a writer, StreamMisfit refuses writers that cannot
 * stream, and CopyToStandardOutput copies a finished file out in 64 KiB pieces.
 */
#include "cli/StandardStreams.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "api/LibraryRegistry.h"
#include "cli/SubFormats.h"
#include "core/FileFormatDesc.h"
#include "core/FileReaderSource.h"
#include "core/FormatRegistry.h"
#include "core/TagIndex.h"
#include "platform/PathQueries.h"

namespace audio::cli {

using platform::IsFolderSeparator;

bool IsStandardStream(const std::string& path) {
  return path == "-";
}

std::string StreamTypeName(const Options& options) {
  if (options.action == Action::kExport) {
    // The pcm16 export writes WAV, so it gives "-.wav"; any other export gives its own name as the
    // extension, e.g. "-.mp3".
    return options.exportName == "pcm16" ? "-.wav" : "-." + options.exportName;
  }
  return options.extension.empty() ? std::string() : "-." + options.extension;
}

std::string StreamMisfit(const Options& options, const std::string& typeName) {
  // The exports write a file, which is then copied: any of them streams.
  if (options.action == Action::kExport) return {};
  // An explicit writer index wins over a lookup by name; when no writer is found, the text is
  // empty.
  const int writer = options.writerIndex >= 0 ? options.writerIndex : WriterFor(typeName);
  if (writer < 0) return {};
  const FileFormatDesc* desc = LibraryRegistry().GetEntry(writer);
  if (desc->streams) return {};
  return std::string("the writer \"") + desc->description +
         "\" goes back to complete its file, so it cannot write to a pipe (-); name an output "
         "file";
}

std::string ExtensionByContent(const unsigned char* head) {
  const FormatRegistry& registry = LibraryRegistry();
  // Starting one below kProbeScoreLikely means only a score of at least that can win. The strict
  // comparison keeps the earliest registry entry among equal scores.
  int best = kProbeScoreLikely - 1;
  std::string extension;
  for (int i = 0; i < registry.count(); ++i) {
    const FileFormatDesc* desc = registry.GetEntry(i);
    if (desc->openReader == nullptr || desc->probe == nullptr) continue;
    // Patterns with wildcards name no single extension.
    if (std::strpbrk(desc->extension, "?*") != nullptr || desc->extension[0] == '\0') continue;
    const int score = desc->probe(head);
    if (score > best) {
      best = score;
      extension = desc->extension;
    }
  }
  return extension;
}

bool SpooledInput::Fill(std::string* reason) {
  // The head decides the name, so it is read before the file is made.
  std::unique_ptr<unsigned char[]> head(new unsigned char[kProbeHeadSize]());
  std::uint32_t headBytes = 0;
  // A pipe may hand over fewer bytes than asked, so reading repeats until the head is full or a
  // read returns 0 at end of input.
  while (headBytes < kProbeHeadSize) {
    std::uint32_t got = 0;
    if (!ReadStandardInput(reinterpret_cast<char*>(head.get()) + headBytes,
                           kProbeHeadSize - headBytes, &got, reason)) {
      return false;
    }
    if (got == 0) break;
    headBytes += got;
  }
  if (headBytes == 0) {
    *reason = "the standard input is empty";
    return false;
  }
  const std::string extension = ExtensionByContent(head.get());
  const std::string folder = TemporaryFolder();
  // The extension becomes part of the name handed to Create: "stdin.mp3" when a probe picks mp3,
  // plain "stdin" when none does.
  if (!file_.Create(folder + "/stdin" + (extension.empty() ? "" : "." + extension), reason)) {
    *reason = "no temporary file for the standard input in " + folder + ": " + *reason;
    return false;
  }
  const auto systemText = [] {
    char text[256];
    platform::DescribeFileError(platform::LastFileError(), text, sizeof text);
    return std::string(text);
  };
  platform::ScopedFile spool(platform::CreateFileForWriting(file_.tempPath().c_str()));
  std::uint32_t written = 0;
  if (!spool.IsOpen() || !platform::FileWrite(spool.Get(), head.get(), headBytes, &written)) {
    *reason = file_.tempPath() + ": " + systemText();
    return false;
  }
  constexpr std::uint32_t kPiece = 1 << 16;
  std::unique_ptr<char[]> buffer(new char[kPiece]);
  for (;;) {
    std::uint32_t got = 0;
    // A failed read keeps the reason that ReadStandardInput wrote.
    if (!ReadStandardInput(buffer.get(), kPiece, &got, reason)) return false;
    if (got == 0) return true;
    if (!platform::FileWrite(spool.Get(), buffer.get(), got, &written)) {
      *reason = file_.tempPath() + ": " + systemText();
      return false;
    }
  }
}

void SpooledInput::Unname(FileReaderSource* reader) const {
  reader->SetTag(kTagInputPath, "-", -1);
  const char* title = reader->GetTag(kTagTitle);
  // The title is cleared only when it equals the spool's name, so a title carried by the stream
  // itself stays.
  if (title != nullptr && SpoolTitle(path()) == title) reader->SetTag(kTagTitle, nullptr, 0);
}

// Cuts everything up to the last separator IsFolderSeparator accepts, then the last extension:
// "/tmp/stdin.mp3" gives "stdin". A name whose only dot is its first character, such as ".mp3", is
// kept whole.
std::string SpoolTitle(const std::string& spoolPath) {
  std::string::size_type start = 0;
  for (std::string::size_type i = 0; i < spoolPath.size(); ++i) {
    if (IsFolderSeparator(spoolPath[i])) start = i + 1;
  }
  std::string name = spoolPath.substr(start);
  const std::string::size_type dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  return name;
}

SpooledInputMorph::SpooledInputMorph(ProgressLine* line, const std::string& spoolPath)
    : ProgressMorph(line), spoolName_(SpoolTitle(spoolPath)) {}

const char* SpooledInputMorph::GetTag(int index) {
  const char* text = ProgressMorph::GetTag(index);
  // The input path is always hidden; the base GetTag is still asked first.
  if (index == kTagInputPath) return nullptr;
  if (index == kTagTitle && text != nullptr && spoolName_ == text) return nullptr;
  return text;
}

bool CopyToStandardOutput(const std::string& path, std::string* reason) {
  const auto systemText = [] {
    char text[256];
    platform::DescribeFileError(platform::LastFileError(), text, sizeof text);
    return std::string(text);
  };
  platform::ScopedFile in(platform::OpenFileForReading(path.c_str()));
  if (!in.IsOpen()) {
    *reason = path + ": " + systemText();
    return false;
  }
  platform::ScopedFile out(DuplicateStandardOutput(reason));
  // DuplicateStandardOutput writes the reason itself when it fails.
  if (!out.IsOpen()) return false;
  constexpr std::uint32_t kPiece = 1 << 16;
  std::unique_ptr<char[]> buffer(new char[kPiece]);
  for (;;) {
    std::uint32_t got = 0;
    if (!platform::FileRead(in.Get(), buffer.get(), kPiece, &got)) {
      *reason = path + ": " + systemText();
      return false;
    }
    if (got == 0) return true;
    std::uint32_t written = 0;
    if (!platform::FileWrite(out.Get(), buffer.get(), got, &written)) {
      *reason = "the standard output: " + systemText();
      return false;
    }
  }
}

}  // namespace audio::cli
