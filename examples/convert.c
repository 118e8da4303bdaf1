/* Converts a file with a progress bar; Ctrl-C cancels, and then nothing is
 * left at the output's name.
 *
 *   convert INPUT OUTPUT [FORMAT]      e.g. convert talk.mp3 talk.wav "PCM 24-bit" */
#include <signal.h>
#include <stdio.h>

#include <Audio.h>

static volatile sig_atomic_t interrupted = 0;

static void OnInterrupt(int signal) {
  (void)signal;
  interrupted = 1;
}

/* Called on the converting thread; a non-zero answer cancels. */
static int OnProgress(void* user, long long done, long long total) {
  const int width = 40;
  int filled = total > 0 ? (int)(done * width / total) : 0;
  int i;
  (void)user;
  fputs("\r[", stderr);
  for (i = 0; i < width; ++i) fputc(i < filled ? '#' : ' ', stderr);
  fprintf(stderr, "] %3d%%", total > 0 ? (int)(done * 100 / total) : 0);
  return interrupted;
}

int main(int argc, char** argv) {
  AudioOptions options = {0};
  char reason[512];
  int result;
  if (argc < 3) {
    fprintf(stderr, "usage: convert INPUT OUTPUT [FORMAT]\n");
    return 2;
  }
  signal(SIGINT, OnInterrupt);
  options.size = sizeof options;
  options.format = argc > 3 ? argv[3] : NULL;
  options.quantizer = -1;
  options.progress = OnProgress;
  result = audioConvert(argv[1], argv[2], &options);
  fputc('\n', stderr);
  if (result < 0) {
    audioGetLastReason(reason, sizeof reason);
    fprintf(stderr, "convert: %s\n", reason);
    return 1;
  }
  return 0;
}
