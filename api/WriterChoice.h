// The writer and sub-format an output gets from the caller's texts, chosen
// once where the texts are read: the general interface's `writer` and
// `format` fields and audioconv's --writer and --format take the same path.
// The callers word the refusals in their own terms.
#pragma once

#include <string>
#include <vector>

#include "core/FileFormatDesc.h"
#include "core/FormatRegistry.h"

namespace audio {

enum class WriterMisfit {
  kNone,
  // The writer text is in no description of the output's writers.
  kNoWriterNamed,
  // The writer text is in more than one.
  kManyWritersNamed,
  // No writer asked for (or the one named) lists the sub-format.
  kNoSubFormat,
};

struct WriterChoice {
  // The registry index and descriptor of the writer; kAutoFormat and null
  // for the one the extension selects (none asked for, or the output's type
  // has no writer at all, which is the conversion's own failure).
  int writerIndex = kAutoFormat;
  const FileFormatDesc* writer = nullptr;
  // The writer's entry of the sub-format asked for; null: its default.
  const SubFormat* subFormat = nullptr;
  WriterMisfit misfit = WriterMisfit::kNone;
  // Every writer of the output's type, in registry order; and those whose
  // description holds the writer text (with kManyWritersNamed, kNoSubFormat).
  std::vector<int> writers;
  std::vector<int> named;
};

// The writer for `output`: the one of the output's type whose description
// holds `writerText` (without regard to ASCII case), else the first of that
// type whose list holds `format` (compared the same way), else the
// extension's. Empty texts ask for nothing.
WriterChoice ChooseWriterFor(const std::string& output, const std::string& writerText,
                             const std::string& format);

// Every writer of the output's type (extension), in registry order.
std::vector<int> WritersOfType(const std::string& output);

// The writer's entry named `requested` (compared without regard to ASCII
// case); null when it has none.
const SubFormat* MatchSubFormat(int writer, const std::string& requested);

// "\"A\", \"B\"": the writers' descriptions, and one writer's sub-formats.
std::string QuotedDescriptions(const std::vector<int>& writers);
std::string QuotedSubFormats(int writer);
std::string DescriptionOf(int writer);

}  // namespace audio
