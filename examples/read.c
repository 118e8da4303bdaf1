/* Reads an MP3 (or any file the library reads) into float samples at 16 kHz,
 * one channel, as a speech model wants them, and prints their RMS level.
 *
 *   read INPUT */
#include <math.h>
#include <stdio.h>

#include <Audio.h>

int main(int argc, char** argv) {
  AudioOptions options = {0};
  AudioInfo info = {0};
  AudioReader* reader = NULL;
  float block[4096];
  char title[256];
  char reason[512];
  double sum = 0;
  long long frames = 0;
  int got;
  if (argc != 2) {
    fprintf(stderr, "usage: read INPUT\n");
    return 2;
  }
  options.size = sizeof options;
  options.rate = 16000;
  options.channels = 1;
  options.quantizer = -1;
  if (audioOpenReader(argv[1], &options, &reader) < 0) {
    audioGetLastReason(reason, sizeof reason);
    fprintf(stderr, "read: %s\n", reason);
    return 1;
  }
  info.size = sizeof info;
  audioGetInfo(reader, &info);
  audioGetTag(reader, "title", title, sizeof title);
  while ((got = audioReadFloat(reader, block, 4096)) > 0) {
    int i;
    for (i = 0; i < got; ++i) sum += block[i] * block[i];
    frames += got;
  }
  audioCloseReader(reader);
  if (got < 0) {
    audioGetLastReason(reason, sizeof reason);
    fprintf(stderr, "read: %s\n", reason);
    return 1;
  }
  printf("%s: \"%s\", %s, %lld frames at %d Hz, RMS %.4f\n", argv[1], title, info.format, frames,
         info.rate, frames > 0 ? sqrt(sum / frames) : 0.0);
  return 0;
}
