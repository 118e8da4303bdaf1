/* A Windows host built against the zip's import library and header: converts
 * its input through the linked Audio.dll to 16-bit PCM WAV, to mu-law AU and
 * to MP3 (which needs LAME_ENC.DLL beside the program), and prints the path
 * of the Audio.dll it runs with, so that the caller can tell which copy that
 * is. */
#include <stdio.h>
#include <windows.h>

#include "Audio.h"

static int Report(const char* what, int code) {
  char message[128];
  if (!audioIsFailed(code)) return 0;
  audioGetErrorMsg(code, message, (int)sizeof message);
  fprintf(stderr, "host: %s: %s (0x%08X)\n", what, message, (unsigned)code);
  return 1;
}

int main(int argc, char** argv) {
  char path[MAX_PATH];
  int failed = 0;
  if (argc != 5) {
    fprintf(stderr, "usage: host INPUT OUTPUT.wav OUTPUT.au OUTPUT.mp3\n");
    return 2;
  }
  if (GetModuleFileNameA(GetModuleHandleA("Audio.dll"), path, sizeof path) > 0) {
    printf("library %s\n", path);
  }
  failed |= Report(argv[2], audioWAV2PCM16(argv[1], argv[2]));
  failed |= Report(argv[3], audioWAV2AU(argv[1], argv[3]));
  failed |= Report(argv[4], audioWAV2MP3(argv[1], argv[4], 64));
  return failed;
}
