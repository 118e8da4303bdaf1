// The sub-formats a writer takes, as the command line names them: --format
// matched without regard to case, --kbps as "N kbit/s", and the lists that
// explain a name a writer does not take.
#pragma once

#include <string>

#include "cli/CommandLine.h"
#include "cli/Conversion.h"

namespace audio::cli {

// The registry index of the writer an output's extension selects, or -1.
int WriterFor(const std::string& output);

// The writer's own spelling of `requested` (compared without regard to ASCII
// case); false when the writer has no such sub-format.
bool MatchSubFormat(int writer, const std::string& requested, std::string* name);

// Why the writer does not take `requested`: its description and its
// sub-formats, "the writer "X" takes "PCM 8-bit", "PCM 16-bit", ...".
std::string SubFormatRefusal(int writer, const std::string& requested);

// True when the writer's sub-formats are bit rates ("128 kbit/s").
bool TakesBitRates(int writer);

// The sub-format name of a bit rate, "128 kbit/s".
std::string BitRateName(int kbps);

// True when audioWAV2MP3 finds a writer for `kbps`; else `reason` lists the
// bit rates it takes.
bool ExportTakesBitRate(int kbps, std::string* reason);

// With --kbps, the outputs whose writer takes no bit rate, as a usage error
// ("--kbps applies to MP3 and MP2 output, not to x.wav"); empty when none.
std::string KbpsMisfit(const Options& options, const std::string& output);

// `options` for a conversion to `output`: --format in the writer's spelling,
// or --kbps as the writer's sub-format of that rate. False, with `result`
// holding the failure and the list of what the writer takes, when it does
// not take it; then nothing is to be converted.
bool OptionsFor(const Options& options, const std::string& output, Options* resolved,
                ConversionResult* result);

}  // namespace audio::cli
