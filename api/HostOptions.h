// The options a host passes through the general interface, checked and in
// the library's terms, and the writer they choose for an output.
#pragma once

#include <string>

#include "api/Audio.h"
#include "core/ResultCode.h"
#include "core/Types.h"

namespace audio {

struct HostOptions {
  std::string format;  // empty: the writer's default
  std::string writer;  // empty: by the output's extension
  u32 rate = 0;
  int channels = 0;
  int quantizer = -1;
  int threads = 0;
  int (*progress)(void* user, long long framesDone, long long framesTotal) = nullptr;
  void* user = nullptr;
};

// Reads the caller's options (null: the defaults). kInvalidParameter, with
// `reason` saying which field, for a `size` smaller than the structure this
// library knows or a value out of range.
ResultCode ReadHostOptions(const AudioOptions* options, HostOptions* read, std::string* reason);

// The writer for `output`: the one of the output's type whose description
// holds `options.writer`, else the first of that type whose list holds
// `options.format`, else the type's first. `subFormat` gets the writer's own
// spelling of the format (empty for the default). A failure's `reason` says
// what the writers take.
ResultCode ChooseWriter(const HostOptions& options, const std::string& output, int* writerIndex,
                        std::string* subFormat, std::string* reason);

}  // namespace audio
