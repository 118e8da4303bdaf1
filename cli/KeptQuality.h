// What a conversion without --format keeps of its input: the sample format of
// WAV and AU output, the bit rate of MPEG audio re-encoded as MP3 or MP2; and
// what the tool tells when it could not keep it, or when an input held less
// than its header announced.
#pragma once

#include <string>

#include "cli/CommandLine.h"
#include "cli/Conversion.h"

namespace audio::cli {

// Without --format or --kbps, in `resolved` (the options OptionsFor gave for
// `output`, a name whose extension gives the output's type): the sub-format
// that keeps the quality of `input`, and the writer of that type that lists
// it. An input stored as samples keeps its sample format where a writer lists
// it (the first that does, as for --format); MPEG audio bound for writers of
// bit rates gets the lowest listed bit rate at or above its own (its average
// where it varies), else the highest, within what the output's rate allows,
// from a writer of a constant bit rate where one lists it.
// Leaves the writer's default where nothing is to be kept (a decoded MPEG
// stream into WAV, samples into MP3), the input cannot be read (the
// conversion says why) or the options name a sub-format. Returns what could
// not be kept, in a few words, or empty.
std::string KeepInputQuality(const std::string& input, const std::string& output,
                             Options* resolved);

// The one notice of a run in which `count` outputs could not keep their
// input's quality, `example` being what one of them lost (KeepInputQuality's
// words); with its line break.
std::string QualityNotice(size_t count, const std::string& example);

// The warning line of a conversion whose input held fewer frames than its
// header announced, with its line break; empty when it held them all.
std::string CutShortWarning(const std::string& input, const std::string& output,
                            const ConversionResult& result);

// The report's "warning" member, without a leading comma, for such a
// conversion ("\"warning\":{...}"); empty when it held them all.
std::string CutShortJson(const ConversionResult& result);

}  // namespace audio::cli
