/* A host program built against an installed Audio: converts its input to
 * 16-bit PCM WAV and to MP3 through the linked library, and prints the path of
 * the libAudio it runs with, so that the caller can tell which copy that is. */
#define _GNU_SOURCE
#include <link.h>
#include <stdio.h>
#include <string.h>

#include "Audio.h"

static int PrintAudioLibrary(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  (void)data;
  if (strstr(info->dlpi_name, "libAudio.so") != NULL) printf("library %s\n", info->dlpi_name);
  return 0;
}

static int Report(const char* what, int code) {
  char message[128];
  if (!audioIsFailed(code)) return 0;
  audioGetErrorMsg(code, message, (int)sizeof message);
  fprintf(stderr, "host: %s: %s (0x%08X)\n", what, message, (unsigned)code);
  return 1;
}

int main(int argc, char** argv) {
  int failed = 0;
  if (argc != 4) {
    fprintf(stderr, "usage: host INPUT OUTPUT.wav OUTPUT.mp3\n");
    return 2;
  }
  dl_iterate_phdr(PrintAudioLibrary, NULL);
  failed |= Report(argv[2], audioWAV2PCM16(argv[1], argv[2]));
  failed |= Report(argv[3], audioWAV2MP3(argv[1], argv[3], 64));
  return failed;
}
