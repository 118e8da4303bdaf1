// The sub-formats a writer takes, as the command line names them: --format
// matched without regard to case, --kbps as "N kbit/s", and the lists that
// explain a name a writer does not take.
#pragma once

#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Conversion.h"

namespace audio::cli {

// The registry index of the writer an output's extension selects, or -1.
int WriterFor(const std::string& output);

// With --writer, a text that names no writer of the output's type, or more
// than one, as a usage error that lists them; empty when it names one (or
// the type has no writer at all).
std::string WriterMisfit(const Options& options, const std::string& output);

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

// `options` for a conversion to `output`: the writer --writer names, else the
// first writer of the output's type whose list holds --format (or --kbps as
// "N kbit/s"), with that writer's entry of it (ChooseWriterFor, the library's
// own choice). False, with `result` holding the failure and the lists of
// what the writers take, when none takes it; then nothing is to be
// converted.
bool OptionsFor(const Options& options, const std::string& output, Options* resolved,
                ConversionResult* result);

}  // namespace audio::cli
