// audioconv: the library's conversions from the command line.
#include <chrono>
#include <cstdio>
#include <string>

#include "api/LibraryVersion.h"
#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "cli/Conversion.h"
#include "cli/Formats.h"
#include "cli/Info.h"
#include "cli/KeptQuality.h"
#include "cli/StandardStreams.h"
#include "cli/SubFormats.h"
#include "core/FileWriterSink.h"
#include "core/Quantizer.h"
#include "platform/Console.h"
#include "platform/InterruptCleanup.h"

namespace audio::cli {

using platform::InstallInterruptCleanup;

namespace {

// Used only for --progress's automatic mode; a forced or disabled mode never asks.
bool StderrIsTerminal() {
  return platform::IsTerminal(stderr);
}

// Checks run in a fixed order: misfits of the options as typed (exit 2), then OptionsFor's refusal
// (exit 1), then, for a "-" output, the stream check on the resolved options (exit 2). Only then
// is the standard input spooled and the file converted. A success and a skip both exit 0.
int RunOne(const Options& given) {
  const std::string& input = given.inputs.front();
  // A "-" output is named by its type for everything that looks at the name.
  const std::string typeName =
      IsStandardStream(given.output) ? StreamTypeName(given) : given.output;
  // Only the first misfit is reported: WriterMisfit is asked only when the bit rate fits.
  std::string misfit = KbpsMisfit(given, typeName);
  if (misfit.empty()) misfit = WriterMisfit(given, typeName);
  if (!misfit.empty()) {
    std::fprintf(stderr, "audioconv: %s\n%s", misfit.c_str(), kTryHelp);
    return 2;
  }
  Options options;
  ConversionResult refused;
  if (!OptionsFor(given, typeName, &options, &refused)) {
    std::fprintf(stderr, "audioconv: %s -> %s: %s\n", input.c_str(), given.output.c_str(),
                 DescribeFailure(refused.code, refused.reason).c_str());
    return 1;
  }
  // Reaching this line means `misfit` is empty, so for a file output the check below never fires.
  if (IsStandardStream(given.output)) misfit = StreamMisfit(options, typeName);
  if (!misfit.empty()) {
    std::fprintf(stderr, "audioconv: %s\n%s", misfit.c_str(), kTryHelp);
    return 2;
  }
  // The readers seek: the standard input is read into a file first.
  SpooledInput spool;
  if (IsStandardStream(input)) {
    std::string reason;
    if (!spool.Fill(&reason)) {
      std::fprintf(stderr, "audioconv: %s -> %s: %s\n", input.c_str(), given.output.c_str(),
                   DescribeFailure(kCantReadFile, reason).c_str());
      return 1;
    }
  }
  // `source` refers to the spool's path, so `spool` has to live until ConvertFile returns, which
  // it does as a local of this function.
  const std::string& source = IsStandardStream(input) ? spool.path() : input;
  // Runs on the spooled file, the one the conversion reads, and may change `options`; its words
  // are printed only after a successful conversion.
  const std::string shortfall = KeepInputQuality(source, typeName, &options);
  bool progress = false;
  // Quiet suppresses the progress line even with --progress; in automatic mode it shows only when
  // stderr is a terminal.
  if (options.verbosity != Verbosity::kQuiet) {
    progress = options.progress == ProgressMode::kOn ||
               (options.progress == ProgressMode::kAuto && StderrIsTerminal());
  }
  const auto start = std::chrono::steady_clock::now();
  // The last argument tells the conversion whether progress was asked for outright rather than
  // chosen for a terminal.
  const ConversionResult result =
      ConvertFile(options, source, options.output, progress ? stderr : nullptr,
                  options.progress == ProgressMode::kOn);
  if (options.verbosity == Verbosity::kVerbose) {
    for (const std::string& line : result.chain) std::fprintf(stderr, "%s\n", line.c_str());
  }
  // A skip is a success: exit 0, with a note unless quiet.
  if (result.skipped) {
    if (options.verbosity != Verbosity::kQuiet) {
      std::fprintf(stderr, "audioconv: %s -> %s: skipped, %s\n", input.c_str(),
                   options.output.c_str(), result.reason.c_str());
    }
    return 0;
  }
  if (Failed(result.code)) {
    std::fprintf(stderr, "audioconv: %s -> %s: %s\n", input.c_str(), options.output.c_str(),
                 DescribeFailure(result.code, result.reason).c_str());
    return 1;
  }
  // Messages name the input as typed, so a spooled standard input still shows as "-" rather than
  // the spool's path.
  if (options.verbosity != Verbosity::kQuiet) {
    std::fputs(CutShortWarning(input, options.output, result).c_str(), stderr);
    // A single conversion, so the notice counts one output.
    if (!shortfall.empty()) std::fputs(QualityNotice(1, input + ": " + shortfall).c_str(), stderr);
  }
  if (options.verbosity == Verbosity::kVerbose) {
    std::fprintf(stderr, "%s -> %s: ok (%.2f s)\n", input.c_str(), options.output.c_str(),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return 0;
}

}  // namespace
}  // namespace audio::cli

// Exit codes: 2 for a command line that cannot be parsed or does not fit, 1 for a failed
// conversion, and 0 otherwise.
int main(int argc, char** argv) {
  using namespace audio::cli;
  Options options;
  std::string error;
  if (!ParseCommandLine(argc, argv, &options, &error)) {
    std::fprintf(stderr, "audioconv: %s\n%s", error.c_str(), kTryHelp);
    return 2;
  }
  // Installed after parsing but before any conversion creates a temporary output, so an interrupt
  // from here on removes them.
  InstallInterruptCleanup();
  // The exports take no mode of their own: they use the library's current
  // one, so --quantizer with --to sets that. A conversion gets its mode in
  // its request instead.
  if (options.quantizerSet && options.action == Action::kExport) {
    audio::SetQuantizerMode(options.quantizer);
  }
  // Applies to every output the run writes, in a batch as well.
  if (options.noSync) audio::FileWriterSink::SetOutputSync(false);
  switch (options.action) {
    case Action::kHelp:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case Action::kVersion:
      std::printf("audioconv %s\n", audio::LibraryVersion());
      return 0;
    case Action::kListFormats:
      return ListFormats();
    case Action::kInfo:
      return ShowInfo(options);
    case Action::kExport:
    case Action::kConvert:
      // A batch is run by RunBatch; a single input with a single output goes through RunOne.
      return options.batch() ? RunBatch(options) : RunOne(options);
  }
  // Reached only for an action value the switch does not list.
  return 2;
}
