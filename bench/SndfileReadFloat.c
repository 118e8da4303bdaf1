/* The same read through libsndfile (sf_readf_float), which decodes MP3
 * through mpg123 from version 1.1 on; prints the frames read. */
#include <sndfile.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  SF_INFO info = {0};
  SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
  if (file == NULL) {
    fprintf(stderr, "%s\n", sf_strerror(NULL));
    return 1;
  }
  static float block[4096 * 8];
  long long frames = 0;
  sf_count_t got;
  while ((got = sf_readf_float(file, block, 4096)) > 0) frames += got;
  sf_close(file);
  printf("%lld\n", frames);
  return 0;
}
