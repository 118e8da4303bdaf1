/*
 * Turns a conversion's failure code into a readable reason. ExplainFailure picks a path by code:
 * open failures ask the system again through WhyCannotRead, and unsupported formats are blamed on
 * the output's extension (listing what can be written) or on the input. Missing components name
 * the encoder libraries and where they were searched for. Write and read failures use what
 * RunConversion recorded in the details. An empty string means nothing more is known.
 */
#include "api/FailureReason.h"

#include <cstring>

#include "api/LibraryRegistry.h"
#include "encoders/BladeEncoder.h"
#include "encoders/TooLameEncoder.h"
#include "platform/File.h"
#include "platform/Module.h"

namespace audio {
namespace {

// The system's reason why the input cannot be opened; empty when it can.
std::string WhyCannotRead(const std::string& input) {
  // The path is opened again now, so the reason reflects the file's current state, not necessarily
  // its state during the conversion.
  if (const char* special = platform::NotRegularFileReason(input.c_str())) return special;
  platform::ScopedFile file(platform::OpenFileForReading(input.c_str()));
  if (file.IsOpen()) return {};
  char text[256];
  platform::DescribeFileError(platform::LastFileError(), text, sizeof text);
  return text;
}

}  // namespace

std::string WritableExtensions() {
  const FormatRegistry& registry = LibraryRegistry();
  std::string list;
  const char* last = nullptr;
  for (int i = 0; i < registry.count(); ++i) {
    const FileFormatDesc* desc = registry.GetEntry(i);
    // Entries without a writer are skipped. A repeated extension is dropped only when it directly
    // follows the same one (compared case-insensitively), so the result depends on registry order.
    if (desc->openWriter == nullptr) continue;
    if (last != nullptr && CompareNoCase(last, desc->extension) == 0) continue;
    if (!list.empty()) list += ", ";
    list += desc->extension;
    last = desc->extension;
  }
  return list;
}

std::string MissingEncoderReason(const std::string& output) {
  const FormatRegistry& registry = LibraryRegistry();
  const int index = registry.FindWriterByExtension(output.c_str());
  if (index < 0) return {};
  // MP2 output needs the TooLame library. Any other writable extension gets the LAME and Blade
  // library names.
  if (CompareNoCase(registry.GetEntry(index)->extension, "mp2") == 0) {
    return std::string("the encoder library ") + TooLameEncoder::kLibraryName +
           " was not found; looked for " +
           platform::DescribeModuleSearch(TooLameEncoder::kLibraryName);
  }
  return std::string("the encoder library ") + BladeEncoder::kLameLibraryName + " or " +
         BladeEncoder::kBladeLibraryName + " was not found; looked for " +
         platform::DescribeModuleSearch(BladeEncoder::kLameLibraryName) + "; and for " +
         platform::DescribeModuleSearch(BladeEncoder::kBladeLibraryName);
}

std::string ExplainFailure(ResultCode code, const std::string& input, const std::string& output,
                           const ConversionDetails* details) {
  switch (code) {
    case kCantOpenFile:
      if (!input.empty()) return WhyCannotRead(input);
      break;
    case kUnsupportedFileFormat:
      // If the output's extension has a writer, the fault lies with the input: for example,
      // "out.xyz" gives no writer for "xyz".
      if (!output.empty() && LibraryRegistry().FindWriterByExtension(output.c_str()) < 0) {
        return std::string("no writer for the extension \"") + PathExtension(output.c_str()) +
               "\"; writable extensions: " + WritableExtensions();
      }
      return "no reader recognises the file";
    case kMissingComponent:
      if (!output.empty()) return MissingEncoderReason(output);
      break;
    case kCantWriteFile:
      // errno is captured right after the run and the close; 0 means nothing was recorded.
      if (details != nullptr && details->runErrno != 0) return std::strerror(details->runErrno);
      break;
    case kCantReadFile:
      if (details != nullptr && !details->readFailure.empty()) return details->readFailure;
      break;
    default:
      break;
  }
  // Codes without a specific explanation yield an empty reason.
  return {};
}

}  // namespace audio
