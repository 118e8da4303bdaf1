// What is known of a failed conversion, open or write beyond its code, in
// the words audioconv prints.
#pragma once

#include <string>

#include "api/ConversionPlanner.h"
#include "core/ResultCode.h"

namespace audio {

// `input` or `output` may be empty when the call had none; `details` may be
// null.
std::string ExplainFailure(ResultCode code, const std::string& input, const std::string& output,
                           const ConversionDetails* details);

// The extensions the registered writers take: "au, mp2, mp3, wav".
std::string WritableExtensions();

// The encoder libraries the writer of `output` loads and where they were
// looked for; empty when no writer takes the output's extension.
std::string MissingEncoderReason(const std::string& output);

}  // namespace audio
