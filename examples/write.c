/* Writes two seconds of a 440 Hz tone, made in memory, as an MP3 with a
 * title (any other extension picks its own writer).
 *
 *   write OUTPUT.mp3 */
#include <math.h>
#include <stdio.h>

#include <Audio.h>

int main(int argc, char** argv) {
  enum { kRate = 44100, kFrames = 1024 };
  AudioOptions options = {0};
  AudioWriter* writer = NULL;
  float block[kFrames];
  char reason[512];
  long long frame = 0;
  int result = 0;
  int i;
  if (argc != 2) {
    fprintf(stderr, "usage: write OUTPUT.mp3\n");
    return 2;
  }
  options.size = sizeof options;
  options.format = "128 kbit/s";
  options.quantizer = -1;
  result = audioOpenWriter(argv[1], kRate, 1, &options, &writer);
  if (result >= 0) result = audioSetTag(writer, "title", "A tone");
  while (result >= 0 && frame < 2 * kRate) {
    for (i = 0; i < kFrames; ++i, ++frame) {
      block[i] = (float)(0.5 * sin(2 * 3.14159265358979 * 440 * frame / kRate));
    }
    result = audioWriteFloat(writer, block, kFrames);
  }
  /* Closing finishes the file; only then does it appear under its name. */
  if (result >= 0) {
    result = audioCloseWriter(writer);
  } else if (writer != NULL) {
    audioAbortWriter(writer);
  }
  if (result < 0) {
    audioGetLastReason(reason, sizeof reason);
    fprintf(stderr, "write: %s\n", reason);
    return 1;
  }
  return 0;
}
