/*
 * Builds and parses temporary names: ".STEM.audioconv-HOST-PROCESS-ATTEMPT.EXT" beside the target,
 * or "audioconv-HOST-PROCESS-ATTEMPT" when the file name has no dot. TempNameFor composes them
 * from the host tag that HostTag and LocalHostTag produce. ParseTempName reverses that
 * construction so a later run can learn which host and process wrote a file. ParseUnique rejects
 * any host part HostTag would have changed.
 */
#include "platform/TempName.h"

#include "platform/PathQueries.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace audio::platform {
namespace {

constexpr char kMarker[] = "audioconv-";
constexpr size_t kMarkerLength = sizeof kMarker - 1;
constexpr size_t kMaxHostTag = 32;

bool AllDigits(const std::string& text) {
  // At most ten digits, the length of the largest 32-bit value; an empty string is no number.
  if (text.empty() || text.size() > 10) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "HOST-PROCESS-ATTEMPT" or "PROCESS-ATTEMPT" (a host that was not known).
bool ParseUnique(const std::string& unique, TempNameParts* parts) {
  // The attempt follows the last dash and the process the dash before it; any dashes left stay in
  // the host. E.g. "my-pc-42-3" gives host "my-pc" and process 42.
  const std::string::size_type last = unique.rfind('-');
  if (last == std::string::npos || !AllDigits(unique.substr(last + 1))) return false;
  const std::string front = unique.substr(0, last);
  const std::string::size_type dash = front.rfind('-');
  const std::string process = dash == std::string::npos ? front : front.substr(dash + 1);
  if (!AllDigits(process)) return false;
  const unsigned long value = std::stoul(process);
  // Zero and values beyond 32 bits are no process id TempNameFor could have written.
  if (value == 0 || value > 0xFFFFFFFFul) return false;
  parts->host = dash == std::string::npos ? std::string() : front.substr(0, dash);
  // A host part that is too long, or that HostTag would alter, was not made by TempNameFor.
  if (parts->host.size() > kMaxHostTag || parts->host != HostTag(parts->host)) return false;
  parts->process = static_cast<unsigned>(value);
  return true;
}

}  // namespace

std::string TempNameFor(const std::string& target, const std::string& host, unsigned process,
                        int attempt) {
  std::string::size_type folderLength = 0;
  for (std::string::size_type i = 0; i < target.size(); ++i) {
    // The folder part runs through the last separator, separator included; with no separator it is
    // empty and the name is the whole target.
    if (IsFolderSeparator(target[i])) folderLength = i + 1;
  }
  const std::string folder = target.substr(0, folderLength);
  const std::string name = target.substr(folder.size());
  const std::string unique = kMarker + (host.empty() ? std::string() : host + "-") +
                             std::to_string(process) + "-" + std::to_string(attempt);
  const std::string::size_type dot = name.rfind('.');
  // Without a dot in the file name the extension (if any) lies in the folder
  // part, which the temporary file shares; its own name must then add none.
  if (dot == std::string::npos) return folder + unique;
  // E.g. "out/song.v2.wav", host "pc", process 42, attempt 0 gives
  // "out/.song.v2.audioconv-pc-42-0.wav". The name keeps the target's extension after its last
  // dot.
  return folder + "." + name.substr(0, dot) + "." + unique + name.substr(dot);
}

std::string HostTag(const std::string& hostName) {
  std::string tag;
  for (char c : hostName) {
    // Cut off at 32 characters, the limit ParseUnique checks.
    if (tag.size() == kMaxHostTag) break;
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    // Dots and separators become '_', so the tag adds no dot or folder that parsing would split
    // on.
    tag.push_back(plain ? c : '_');
  }
  return tag;
}

const std::string& LocalHostTag() {
  // A function-local static, so the host name is looked up once; concurrent first callers wait for
  // that one initialization.
  static const std::string tag = [] {
    char name[256] = {};
#ifdef _WIN32
    DWORD size = sizeof name;
    if (!::GetComputerNameA(name, &size)) return std::string();
#else
    // One byte is held back, so the zero-filled buffer stays terminated even if a long name is cut
    // without a terminator.
    if (::gethostname(name, sizeof name - 1) != 0) return std::string();
#endif
    return HostTag(name);
  }();
  return tag;
}

bool ParseTempName(const std::string& fileName, TempNameParts* parts) {
  // Dotless targets: the whole name is the unique part.
  if (fileName.compare(0, kMarkerLength, kMarker) == 0 && fileName.find('.') == std::string::npos) {
    // An empty target marks the dotless form, as TempNameParts documents.
    parts->target.clear();
    return ParseUnique(fileName.substr(kMarkerLength), parts);
  }
  // Every other form starts with the dot TempNameFor puts before the stem.
  if (fileName.empty() || fileName[0] != '.') return false;
  // ".STEM.audioconv-UNIQUE.EXT": the stem may hold dots and even the marker,
  // the unique part and the extension hold no dot.
  for (std::string::size_type at = fileName.find(std::string(".") + kMarker, 1);
       at != std::string::npos; at = fileName.find(std::string(".") + kMarker, at + 1)) {
    // Each ".audioconv-" is tried in turn, since the stem may itself contain the marker; the first
    // that fits wins.
    const std::string rest = fileName.substr(at + 1 + kMarkerLength);
    const std::string::size_type dot = rest.find('.');
    // Exactly one dot must follow the marker, the one before the extension; a second dot means
    // this marker lay inside the stem.
    if (dot == std::string::npos || rest.find('.', dot + 1) != std::string::npos) continue;
    if (!ParseUnique(rest.substr(0, dot), parts)) continue;
    // The stem between the leading dot and the marker, plus the extension, e.g.
    // ".a.b.audioconv-pc-42-0.wav" gives "a.b.wav".
    parts->target = fileName.substr(1, at - 1) + rest.substr(dot);
    return true;
  }
  return false;
}

}  // namespace audio::platform
