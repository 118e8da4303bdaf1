// The name of the temporary file a conversion writes before it is moved to
// its target: the tool's outputs and the library's alike.
#pragma once

#include <string>

namespace audio::platform {

// A name in the target's folder that ends in the target's extension, exactly
// as the writer look-up sees it (everything after the path's last dot), so
// that the temporary file gets the same writer as the target would. `host`
// (see LocalHostTag) and `process` tell whose file it is, so that a later run
// can tell a file left by a process that died from one still being written;
// `attempt` makes it unique.
std::string TempNameFor(const std::string& target, const std::string& host, unsigned process,
                        int attempt);

// This machine's name as temporary names carry it: letters, digits and '-'
// kept, any other character as '_', at most 32 characters. Empty when the
// system does not say.
const std::string& LocalHostTag();
// The tag of a host name as LocalHostTag makes it.
std::string HostTag(const std::string& hostName);

// What the name of a file in a folder says when TempNameFor made it.
struct TempNameParts {
  std::string target;  // the target's file name; empty when it has no dot
  std::string host;
  unsigned process = 0;
};
bool ParseTempName(const std::string& fileName, TempNameParts* parts);

}  // namespace audio::platform
