/*
 * Windows side of the output file and path helpers. An output is first created under a unique
 * temporary name beside its target, then either moved onto the target by Commit or deleted by
 * Discard, so the target only appears once complete. Create must come before Commit: Commit with
 * no temporary returns false, and the destructor discards any temporary still held. Console
 * Ctrl+C, Ctrl+Break and close events only set the shared flag that Interrupted reads. Path tests,
 * comparable paths and folder creation use the ANSI Win32 calls, and every failure becomes text
 * through ErrorText.
 */
#ifdef _WIN32

#include <windows.h>

#include <atomic>
#include <csignal>

#include "cli/OutputFile.h"
#include "cli/TempName.h"

namespace audio::cli {
namespace {

// An open file cannot be deleted on Windows, so an interrupt only raises this
// flag; each conversion stops at its next block and removes its own file.
std::atomic<bool> gInterrupted{false};

// Trailing line breaks, periods and spaces are cut so the system text can sit inside a longer
// message; when the system has no text for the code, the number itself is reported.
std::string ErrorText(DWORD error) {
  char buffer[512];
  DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, buffer, sizeof buffer, nullptr);
  while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' ||
                        buffer[length - 1] == '.' || buffer[length - 1] == ' ')) {
    --length;
  }
  if (length == 0) return "system error " + std::to_string(error);
  return std::string(buffer, length);
}

// Returning TRUE keeps the default handler from ending the process on Ctrl+C and Ctrl+Break, so
// conversions get to see the flag; any other event goes on to the next handler.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    gInterrupted.store(true);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

OutputFile::~OutputFile() {
  Discard();
}

// Tries up to 100 names from TempNameFor that differ only in the attempt number. CREATE_NEW fails
// when a name is taken, so a file already there is skipped rather than overwritten. Only the name
// is kept, since the handle is closed at once. An error other than "exists" ends the search with
// its text; after 100 taken names the reason is the file-exists text.
bool OutputFile::Create(const std::string& target, std::string* reason, bool /*followLink*/) {
  // Any temporary from an earlier Create on this object is deleted first, so it is not left
  // behind.
  Discard();
  target_ = target;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = TempNameFor(
        target_, LocalHostTag(), static_cast<unsigned>(::GetCurrentProcessId()), attempt);
    HANDLE file = ::CreateFileA(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      temp_ = candidate;
      return true;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      *reason = ErrorText(error);
      return false;
    }
  }
  *reason = ErrorText(ERROR_FILE_EXISTS);
  return false;
}

// MOVEFILE_WRITE_THROUGH makes the call return only once the move is on disk. Without replace, an
// existing target makes the move fail. On any failure the temporary is deleted and the target is
// left as it was.
bool OutputFile::Commit(bool replace, std::string* reason) {
  if (temp_.empty()) return false;
  if (!::MoveFileExA(temp_.c_str(), target_.c_str(),
                     (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH)) {
    *reason = ErrorText(::GetLastError());
    Discard();
    return false;
  }
  // Clearing the name keeps the destructor's Discard from deleting what is now the target.
  temp_.clear();
  return true;
}

void OutputFile::Discard() {
  if (!temp_.empty()) ::DeleteFileA(temp_.c_str());
  temp_.clear();
}

bool PathExists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string WhyCannotRead(const std::string& path) {
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ErrorText(::GetLastError());
  ::CloseHandle(file);
  return {};
}

std::string NotARegularFile(const std::string&) {
  // The library refuses devices and pipes when it opens them.
  return {};
}

bool IsFolderSeparator(char c) {
  return c == '/' || c == '\\';
}

// Two spellings of one path compare equal after this: the path is made full, ASCII letters are
// lowered and '/' becomes '\', so "C:/Out/A.wav" becomes "c:\out\a.wav". When GetFullPathNameA
// fails or needs more than the buffer, the given path is folded instead.
std::string ComparablePath(const std::string& path) {
  char full[MAX_PATH * 4];
  const DWORD length = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  std::string result = length > 0 && length < sizeof full ? std::string(full, length) : path;
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '/') c = '\\';
  }
  return result;
}

bool MakeFolders(const std::string& path, std::string* reason) {
  // The folders above are made as far as they can be (a drive or a share
  // cannot); a failure there shows in the last one.
  for (std::string::size_type end = 0; end < path.size(); ++end) {
    // A prefix is tried at each separator that follows a non-separator, except at the start, so
    // "a\b\c" tries "a" and "a\b" here. Errors are ignored, since a folder may already exist.
    if (!IsFolderSeparator(path[end]) || end == 0 || IsFolderSeparator(path[end - 1])) continue;
    ::CreateDirectoryA(path.substr(0, end).c_str(), nullptr);
  }
  if (!::CreateDirectoryA(path.c_str(), nullptr)) {
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    // A final folder that already exists counts as made. Only a missing path, or one that is not a
    // folder, reports the CreateDirectoryA error.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      *reason = path + ": " + ErrorText(error);
      return false;
    }
  }
  return true;
}

void InstallInterruptCleanup() {
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool Interrupted() {
  return gInterrupted.load();
}

}  // namespace audio::cli

#endif  // _WIN32
