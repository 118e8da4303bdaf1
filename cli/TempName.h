// The temporary names of the tool's outputs, which the library's own outputs
// share.
#pragma once

#include "platform/TempName.h"

namespace audio::cli {

using platform::HostTag;
using platform::LocalHostTag;
using platform::ParseTempName;
using platform::TempNameFor;
using platform::TempNameParts;

}  // namespace audio::cli
