// The MP2 writer format: MPEG Layer II at a constant bit rate.
#pragma once

#include "core/FileFormatDesc.h"
#include "core/FormatRegistry.h"

namespace audio {

extern const FileFormatDesc kMp2ConstantBitRateFormat;

void RegisterMp2Writer(FormatRegistry& registry);

}  // namespace audio
