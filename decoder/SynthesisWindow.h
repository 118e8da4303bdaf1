// The synthesis window D[0..511] of the polyphase filterbank.
#pragma once

namespace audio {

extern const double kSynthesisWindow[512];

}  // namespace audio
