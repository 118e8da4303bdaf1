/* Loaded with LD_PRELOAD by the fault tests: makes calls on the files whose
   path contains a given text fail, as a failing disk, a full one or a network
   file system that reports write-back errors late would.

   AUDIO_FAULT_CLOSE  close() closes the file, then reports EIO
   AUDIO_FAULT_FSYNC  fsync() and fdatasync() report EIO without flushing
   AUDIO_FAULT_PREAD  pread() reports EIO
   AUDIO_FAULT_SHORT_PREAD  pread() delivers at most one byte
   AUDIO_FAULT_FULL   write() finds the disk full once the file holds
                      AUDIO_FAULT_ROOM bytes (default 0): a write that does
                      not fit is cut short, the next one fails with ENOSPC
   Each names a text that the file's path (as /proc/self/fd shows it) must
   contain. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static int Matches(int fd, const char* variable) {
  const char* text = getenv(variable);
  if (text == NULL || *text == '\0') return 0;
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const int saved = errno;
  const ssize_t n = readlink(link, path, sizeof path - 1);
  errno = saved;
  if (n <= 0) return 0;
  path[n] = '\0';
  return strstr(path, text) != NULL;
}

static void* Next(const char* name) {
  return dlsym(RTLD_NEXT, name);
}

int close(int fd) {
  static int (*real)(int) = NULL;
  if (real == NULL) real = (int (*)(int))Next("close");
  const int failing = Matches(fd, "AUDIO_FAULT_CLOSE");
  const int result = real(fd);
  if (failing && result == 0) {
    errno = EIO;
    return -1;
  }
  return result;
}

int fsync(int fd) {
  static int (*real)(int) = NULL;
  if (real == NULL) real = (int (*)(int))Next("fsync");
  if (Matches(fd, "AUDIO_FAULT_FSYNC")) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

int fdatasync(int fd) {
  static int (*real)(int) = NULL;
  if (real == NULL) real = (int (*)(int))Next("fdatasync");
  if (Matches(fd, "AUDIO_FAULT_FSYNC")) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

static ssize_t FaultyPread(const char* name, int fd, void* buffer, size_t count, off_t offset) {
  ssize_t (*real)(int, void*, size_t, off_t) = (ssize_t(*)(int, void*, size_t, off_t))Next(name);
  if (Matches(fd, "AUDIO_FAULT_PREAD")) {
    errno = EIO;
    return -1;
  }
  if (count > 1 && Matches(fd, "AUDIO_FAULT_SHORT_PREAD")) count = 1;
  return real(fd, buffer, count, offset);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  return FaultyPread("pread", fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  return FaultyPread("pread64", fd, buffer, count, offset);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static ssize_t (*real)(int, const void*, size_t) = NULL;
  if (real == NULL) real = (ssize_t(*)(int, const void*, size_t))Next("write");
  if (count > 0 && Matches(fd, "AUDIO_FAULT_FULL")) {
    const char* room = getenv("AUDIO_FAULT_ROOM");
    const off_t limit = room != NULL ? (off_t)strtoll(room, NULL, 10) : 0;
    struct stat info;
    if (fstat(fd, &info) == 0) {
      const off_t left = limit - info.st_size;
      if (left <= 0) {
        errno = ENOSPC;
        return -1;
      }
      if ((off_t)count > left) count = (size_t)left;
    }
  }
  return real(fd, buffer, count);
}
