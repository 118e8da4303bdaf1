// The MP3 writer formats: constant, average and variable bit rate.
#pragma once

#include "core/FileFormatDesc.h"
#include "core/FormatRegistry.h"

namespace audio {

extern const FileFormatDesc kMp3ConstantBitRateFormat;
extern const FileFormatDesc kMp3AverageBitRateFormat;
extern const FileFormatDesc kMp3VariableBitRateFormat;

void RegisterMp3Writers(FormatRegistry& registry);

}  // namespace audio
