/*
 * The Windows TempOutput. Create tries numbered names beside the target until CREATE_NEW succeeds,
 * Commit moves the finished file onto the target with MoveFileEx, and Discard deletes it. Paths
 * use the narrow API unless PathsAreUtf8, in which case they are widened first. No interrupt
 * clean-up slot is registered and links are not resolved, so target_ is the target as given.
 */
#ifdef _WIN32

#include <windows.h>

#include "platform/File.h"
#include "platform/PathEncoding.h"
#include "platform/TempName.h"
#include "platform/TempOutput.h"

namespace audio::platform {

namespace {

bool Move(const std::string& from, const std::string& to, bool replace) {
  // Write-through returns only once the move has reached the disk; without
  // MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
  const DWORD flags = (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH;
  if (!PathsAreUtf8()) return ::MoveFileExA(from.c_str(), to.c_str(), flags) != FALSE;
  const std::wstring wideFrom = WidePath(from.c_str());
  const std::wstring wideTo = WidePath(to.c_str());
  // An empty wide path is taken as a path that could not be widened and is reported as an invalid
  // name.
  if (wideFrom.empty() || wideTo.empty()) {
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return ::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), flags) != FALSE;
}

void Remove(const std::string& path) {
  if (!PathsAreUtf8()) {
    ::DeleteFileA(path.c_str());
    return;
  }
  const std::wstring wide = WidePath(path.c_str());
  if (!wide.empty()) ::DeleteFileW(wide.c_str());
}

}  // namespace

TempOutput::~TempOutput() {
  Discard();
}

// Windows keeps no links to follow here, and an open file cannot be removed
// by an interrupt handler: each conversion removes its own on the way out.
bool TempOutput::Create(const std::string& target, std::string* reason, bool /*followLink*/) {
  // An earlier temporary file of this object is removed first, so the object holds at most one.
  Discard();
  target_ = target;
  // Attempts 0 to 99; when every name is taken the reason given is ERROR_FILE_EXISTS.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = TempNameFor(
        target_, LocalHostTag(), static_cast<unsigned>(::GetCurrentProcessId()), attempt);
    // CREATE_NEW fails when the name exists, which is what makes the name this object's own. The
    // handle is closed at once because only the empty file is wanted.
    HANDLE file = CreateFileForPath(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      temp_ = candidate;
      return true;
    }
    const DWORD error = ::GetLastError();
    // Only a name already taken moves on to the next attempt; any other error ends Create.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      *reason = FileErrorText(static_cast<int>(error));
      return false;
    }
  }
  *reason = FileErrorText(static_cast<int>(ERROR_FILE_EXISTS));
  return false;
}

bool TempOutput::Commit(bool replace, std::string* reason) {
  if (temp_.empty()) return false;
  if (!Move(temp_, target_, replace)) {
    *reason = FileErrorText(static_cast<int>(::GetLastError()));
    // A failed move still removes the temporary file, as the header promises.
    Discard();
    return false;
  }
  // Cleared so that the destructor's Discard leaves the committed file alone.
  temp_.clear();
  return true;
}

void TempOutput::Discard() {
  // A failed deletion is ignored; the name is forgotten either way.
  if (!temp_.empty()) Remove(temp_);
  temp_.clear();
}

}  // namespace audio::platform

#endif  // _WIN32
