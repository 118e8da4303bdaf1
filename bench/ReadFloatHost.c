/* Reads a file to its end into float samples through the general interface,
 * as a host that analyses or plays them would; prints the frames read. */
#include <stdio.h>

#include "Audio.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  AudioOptions options = {0};
  options.size = sizeof options;
  options.quantizer = -1;
  AudioReader* reader = NULL;
  if (audioOpenReader(argv[1], &options, &reader) < 0) {
    char reason[512];
    audioGetLastReason(reason, sizeof reason);
    fprintf(stderr, "%s\n", reason);
    return 1;
  }
  static float block[4096 * 8];
  long long frames = 0;
  int got;
  while ((got = audioReadFloat(reader, block, 4096)) > 0) frames += got;
  audioCloseReader(reader);
  if (got < 0) return 1;
  printf("%lld\n", frames);
  return 0;
}
