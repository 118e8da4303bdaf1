/* Loaded with LD_PRELOAD by the read-error tests: makes reads of one file fail
   with EIO, as a bad sector would, from a byte offset on.

   AUDIO_FAIL_READ_PATH  the file whose reads fail (matched by device and inode)
   AUDIO_FAIL_READ_FROM  the first byte offset that cannot be read
   AUDIO_FAIL_READ_PASS  which read over that offset fails first: 1 (default)
                         the first, 2 the second (a reader's second pass over
                         the file), ...; from then on every read that reaches
                         the offset fails */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

typedef ssize_t (*ReadFunction)(int, void*, size_t);

static int gPasses = 0;
static int gFailing = 0;

static int IsTheFile(int fd) {
  const char* path = getenv("AUDIO_FAIL_READ_PATH");
  struct stat named;
  struct stat opened;
  if (path == NULL || stat(path, &named) != 0 || fstat(fd, &opened) != 0) return 0;
  return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

ssize_t read(int fd, void* buffer, size_t count) {
  static ReadFunction real = NULL;
  if (real == NULL) real = (ReadFunction)dlsym(RTLD_NEXT, "read");
  if (count > 0 && IsTheFile(fd)) {
    const char* from = getenv("AUDIO_FAIL_READ_FROM");
    const char* pass = getenv("AUDIO_FAIL_READ_PASS");
    const off_t bad = from != NULL ? (off_t)strtoll(from, NULL, 10) : 0;
    const int failingPass = pass != NULL ? atoi(pass) : 1;
    const off_t position = lseek(fd, 0, SEEK_CUR);
    if (position >= 0 && position + (off_t)count > bad) {
      if (!gFailing && position <= bad && ++gPasses >= failingPass) gFailing = 1;
      if (gFailing) {
        errno = EIO;
        return -1;
      }
    }
  }
  return real(fd, buffer, count);
}
