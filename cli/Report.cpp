#include "cli/Report.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "api/LibraryRegistry.h"
#include "cli/KeptQuality.h"
#include "cli/Text.h"
#include "core/FileReaderSource.h"
#include "core/FormatRegistry.h"

namespace audio::cli {
namespace {

std::string Hex(ResultCode code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

}  // namespace

ReportEntry EntryFor(const std::string& input, const std::string& output,
                     const ConversionResult& result, double seconds) {
  ReportEntry entry;
  entry.input = input;
  entry.output = output;
  entry.code = result.code;
  entry.seconds = seconds;
  if (result.skipped) {
    entry.status = "skipped";
    entry.message = result.reason;
  } else if (Failed(result.code)) {
    entry.status = "failed";
    entry.message = DescribeFailure(result.code, result.reason);
  } else {
    entry.status = "converted";
    entry.message = "ok";
    entry.framesKnown = FramesInFile(output, &entry.frames);
    entry.warning = CutShortJson(result);
  }
  return entry;
}

std::string ReportLine(const ReportEntry& entry, const std::string& host) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", entry.seconds);
  return "{\"input\":" + JsonBytesString(entry.input) +
         ",\"output\":" + JsonBytesString(entry.output) + ",\"status\":\"" + entry.status +
         "\",\"code\":\"" + Hex(entry.code) + "\",\"message\":" + JsonBytesString(entry.message) +
         ",\"seconds\":" + seconds +
         ",\"frames\":" + (entry.framesKnown ? std::to_string(entry.frames) : "null") +
         ",\"host\":" + JsonBytesString(host) + (entry.warning.empty() ? "" : "," + entry.warning) +
         "}\n";
}

bool FramesInFile(const std::string& path, u64* frames) {
  FileReaderSource* reader = nullptr;
  ResultCode code = LibraryRegistry().OpenSource(&reader, path.c_str(), kAutoFormat);
  if (Succeeded(code)) code = reader->Open();
  const bool known = Succeeded(code) && reader->frames != kUnknownLength;
  if (known) *frames = reader->frames;
  if (reader != nullptr) reader->Release();
  return known;
}

ReportFile::~ReportFile() {
  if (fd_ >= 0) {
#ifdef _WIN32
    ::_close(fd_);
#else
    ::close(fd_);
#endif
  }
}

bool ReportFile::Open(const std::string& path, std::string* error) {
  path_ = path;
#ifdef _WIN32
  fd_ = ::_open(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT, 0666);
#else
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
#endif
  if (fd_ < 0) {
    *error = "--report: cannot open " + path + " for appending: " + std::strerror(errno);
    return false;
  }
  return true;
}

bool ReportFile::Append(const std::string& line, std::string* error) {
  if (fd_ < 0) return false;
#ifdef _WIN32
  HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  OVERLAPPED whole = {};
  const bool locked = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
#else
  // A record lock (rather than flock) is the one NFS carries to the server;
  // taking it also makes the client see the file's current end.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int locked;
  do {
    locked = ::fcntl(fd_, F_SETLKW, &lock);
  } while (locked != 0 && errno == EINTR);
#endif
  // Without a lock (a file system that has none) the append still goes out
  // as one write, which a local file system keeps whole. A line that went
  // out in part (a full disk) is cut away again before the lock goes, so
  // that the next line, from this process or another, does not join it.
  int writeError = 0;
#ifdef _WIN32
  const __int64 start = ::_lseeki64(fd_, 0, SEEK_END);
  int n;
  do {
    n = ::_write(fd_, line.data(), static_cast<unsigned>(line.size()));
  } while (n < 0 && errno == EINTR);
#else
  const off_t start = ::lseek(fd_, 0, SEEK_END);
  ssize_t n;
  do {
    n = ::write(fd_, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
#endif
  if (n < 0 || static_cast<size_t>(n) != line.size()) {
    writeError = n < 0 ? errno : ENOSPC;
    // Only under the lock is the end where the line began still this
    // process's to cut: without it another's line may follow already.
#ifdef _WIN32
    const bool mine = locked;
#else
    const bool mine = locked == 0;
#endif
    if (start >= 0 && mine) {
#ifdef _WIN32
      ::_chsize_s(fd_, start);
#else
      int cut;
      do {
        cut = ::ftruncate(fd_, start);
      } while (cut != 0 && errno == EINTR);
#endif
    }
  }
#ifdef _WIN32
  if (locked) ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
#else
  if (locked == 0) {
    lock.l_type = F_UNLCK;
    ::fcntl(fd_, F_SETLK, &lock);
  }
#endif
  if (writeError != 0) {
    *error = "--report: cannot write to " + path_ + ": " + std::strerror(writeError);
    return false;
  }
  return true;
}

}  // namespace audio::cli
