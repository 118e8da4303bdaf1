// The resampler an encoder writer puts in front of itself when its encoder
// cannot take the rate it is fed.
#pragma once

#include <memory>

#include "core/FileWriterSink.h"
#include "core/Types.h"
#include "morphs/ResamplingMorph.h"

namespace audio {

// Inserts a resampler to `encoderRate` before `writer` when the writer's
// input runs at another rate; `*resampler` then owns it and must outlive the
// run. Leaves `*resampler` empty when the rates match; false when it cannot
// be allocated.
bool ResampleForEncoder(FileWriterSink* writer, u32 encoderRate,
                        std::unique_ptr<ResamplingMorph>* resampler);

}  // namespace audio
