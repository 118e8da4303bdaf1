/*
 * Prints a table of every entry in the library's format registry and returns 0. Each entry gets
 * one row with its index, extension, description padded to 46 columns, R and W marks, and
 * "default" when the extension lookup picks this entry. Below that row comes one line per writer
 * sub-format with its channel range, and a star marks the writer's default sub-format.
 */
#include "cli/Formats.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "api/LibraryRegistry.h"
#include "cli/Text.h"
#include "core/FileWriterSink.h"

namespace audio::cli {

int ListFormats() {
  const FormatRegistry& registry = LibraryRegistry();
  std::printf(
      "R: reads, W: writes; the writer marked \"default\" is the one an output's\n"
      "extension selects, and the sub-format marked * is the one used without\n"
      "--format.\n\n");
  for (int i = 0; i < registry.count(); ++i) {
    const FileFormatDesc* desc = registry.GetEntry(i);
    // The descriptions are code-page bytes ("II\xBD" is II and a half).
    std::string description = Latin1ToUtf8(desc->description);
    // The padding counts characters of the UTF-8 text, not bytes, so a code-page letter that
    // became two bytes still fills one column. A description of 46 or more characters gets no
    // padding.
    const size_t width = Utf8Length(description);
    if (width < 46) description.append(46 - width, ' ');
    const bool writer = desc->openWriter != nullptr;
    // The registry is asked which entry a name like "x.wav" selects, and the mark is shown only
    // when that lookup returns this very index.
    const bool chosen = writer && registry.FindWriterByExtension(
                                      (std::string("x.") + desc->extension).c_str()) == i;
    std::printf("%2d  %-5s %s %s%s%s\n", i, desc->extension, description.c_str(),
                desc->openReader != nullptr ? "R" : "-", writer ? "W" : "-",
                chosen ? "  default" : "");
    const char* name = nullptr;
    int maxChannels = 0;
    int minChannels = 0;
    const SubFormat* fallbackEntry = writer ? DefaultSubFormat(desc->subFormats) : nullptr;
    const char* fallback = fallbackEntry != nullptr ? fallbackEntry->name : "";
    // GetWriterSubFormat fills the name and channel range of sub-format `sub` and returns false
    // past the last one, which ends the loop.
    for (int sub = 0; registry.GetWriterSubFormat(i, sub, &name, &maxChannels, &minChannels);
         ++sub) {
      std::printf("    %s \"%s\" (%d to %d channels)\n",
                  std::strcmp(name, fallback) == 0 ? "*" : " ", name, minChannels, maxChannels);
    }
  }
  return 0;
}

}  // namespace audio::cli
