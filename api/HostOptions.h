// The options a host passes through the general interface, checked and in
// the library's terms, and the writer they choose for an output.
#pragma once

#include <string>

#include "api/Audio.h"
#include "api/WriterChoice.h"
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
[[nodiscard]] ResultCode ReadHostOptions(const AudioOptions* options, HostOptions* read,
                                         std::string* reason);

// The writer for `output`: the one of the output's type whose description
// holds `options.writer`, else the first of that type whose list holds
// `options.format`, else the type's first (left to the extension). A
// failure's `reason` says what the writers take.
[[nodiscard]] ResultCode ChooseWriter(const HostOptions& options, const std::string& output,
                                      WriterChoice* choice, std::string* reason);

// What a conversion or a writer handle of the general interface is asked
// for, in the library's terms.
struct HostRequest {
  HostOptions options;
  WriterChoice writer;
};

// Reads the options and chooses the writer for `output`, the steps every
// call of the general interface that writes takes first; a failure is
// recorded as this thread's last reason (Fail).
[[nodiscard]] ResultCode ReadHostRequest(const AudioOptions* options, const std::string& output,
                                         HostRequest* request);

}  // namespace audio
