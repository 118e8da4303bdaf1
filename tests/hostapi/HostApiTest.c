/* The general interface as a C host uses it: built against Audio.h and
 * linked to the library, nothing else. Compares with what audioconv makes of
 * the same request.
 *
 *   test_hostapi AUDIOCONV VECTORS_DIR      (run in a scratch folder) */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Audio.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

/* Whether the encoder libraries are there for MP3 and MP2 output. */
#ifndef AUDIO_TEST_HAS_MP3
#define AUDIO_TEST_HAS_MP3 0
#endif
#ifndef AUDIO_TEST_HAS_MP2
/* Left at 0 when the build does not define it, so CanWrite turns away .mp2 outputs and the cases
   that need them are skipped instead of failing. */
#define AUDIO_TEST_HAS_MP2 0
#endif

/* Result codes as the int the functions return; the cast keeps the bit pattern, so CHECK_CODE
   compares the same value and prints it back in hex. */
#define INVALID_PARAMETER ((int)0x80040201u)
#define CANT_OPEN_FILE ((int)0x80040203u)
#define CANCELLED ((int)0x80040211u)

/* Each failed CHECK or CHECK_CODE adds one and the run goes on, so one run reports every failed
   check; main returns 1 when this is not 0. */
static int failures = 0;
/* Set from the first argument in main before any test runs; RunAudioconv needs it. */
static const char* audioconv = NULL;
static const char* vectors = NULL;

/* Records the failure and carries on rather than stopping. The do-while(0) makes the macro one
   statement, so it can follow an unbraced if. */
#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)
/* Evaluates expr only once, into got_, and prints the result and the expected code as 8 hex
   digits. */
#define CHECK_CODE(expr, expected)                                                           \
  do {                                                                                       \
    const int got_ = (expr);                                                                 \
    if (got_ != (expected)) {                                                                \
      fprintf(stderr, "%s:%d: %s gave 0x%08X, expected 0x%08X\n", __FILE__, __LINE__, #expr, \
              (unsigned)got_, (unsigned)(expected));                                         \
      ++failures;                                                                            \
    }                                                                                        \
  } while (0)

/* ---- files ---- */

static FILE* OpenUtf8(const char* path, const char* mode) {
#if defined(_WIN32)
  /* Paths in this test are UTF-8. The narrow Windows fopen reads them in the ANSI code page, so
     they are widened and opened with _wfopen. A path that does not fit 1024 wide characters fails
     to convert and gives NULL. */
  wchar_t widePath[1024];
  wchar_t wideMode[8];
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, widePath, 1024) == 0) return NULL;
  MultiByteToWideChar(CP_UTF8, 0, mode, -1, wideMode, 8);
  return _wfopen(widePath, wideMode);
#else
  /* On other systems the UTF-8 bytes go to fopen as they are. */
  return fopen(path, mode);
#endif
}

/* The whole file in a new buffer (freed by the caller); NULL when missing. */
static unsigned char* ReadAll(const char* path, long* size) {
  FILE* file = OpenUtf8(path, "rb");
  unsigned char* data;
  if (file == NULL) return NULL;
  fseek(file, 0, SEEK_END);
  *size = ftell(file);
  fseek(file, 0, SEEK_SET);
  /* One byte more than the file, so an empty file still gets a buffer of its own instead of a
     malloc(0). */
  data = (unsigned char*)malloc((size_t)*size + 1);
  /* A short read drops the buffer and gives NULL, while *size keeps the length from ftell. */
  if (data != NULL && fread(data, 1, (size_t)*size, file) != (size_t)*size) {
    free(data);
    data = NULL;
  }
  fclose(file);
  return data;
}

/* Any file that cannot be opened for reading counts as missing. */
static int Exists(const char* path) {
  FILE* file = OpenUtf8(path, "rb");
  if (file == NULL) return 0;
  fclose(file);
  return 1;
}

/* Errors are ignored: this only clears files an earlier run may have left. */
static void Remove(const char* path) {
#if defined(_WIN32)
  wchar_t wide[1024];
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, 1024) != 0) _wremove(wide);
#else
  remove(path);
#endif
}

/* Writes the text without its terminator, so the file holds exactly strlen(text) bytes; the tests
   later compare those bytes. */
static void WriteText(const char* path, const char* text) {
  FILE* file = OpenUtf8(path, "wb");
  if (file == NULL) return;
  fputs(text, file);
  fclose(file);
}

/* Two missing or two empty files count as different, so a check cannot pass when neither side
   wrote anything. */
static int SameFiles(const char* a, const char* b) {
  long sizeA = 0, sizeB = 0;
  unsigned char* dataA = ReadAll(a, &sizeA);
  unsigned char* dataB = ReadAll(b, &sizeB);
  const int same = dataA != NULL && dataB != NULL && sizeA == sizeB && sizeA > 0 &&
                   memcmp(dataA, dataB, (size_t)sizeA) == 0;
  free(dataA);
  free(dataB);
  return same;
}

/* An existing folder is not an error, so a rerun in the same scratch folder goes on. */
static void MakeFolder(const char* path) {
#if defined(_WIN32)
  CreateDirectoryA(path, NULL);
#else
  mkdir(path, 0777);
#endif
}

/* Entries of a folder besides "." and "..". */
static int CountEntries(const char* folder) {
  int count = 0;
#if defined(_WIN32)
  char pattern[512];
  WIN32_FIND_DATAA found;
  HANDLE search;
  /* The pattern matches every entry, "." and ".." included; the loop skips those two. */
  snprintf(pattern, sizeof pattern, "%s\\*", folder);
  search = FindFirstFileA(pattern, &found);
  /* A folder that cannot be searched counts as empty. */
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) ++count;
  } while (FindNextFileA(search, &found));
  FindClose(search);
#else
  DIR* dir = opendir(folder);
  struct dirent* entry;
  if (dir == NULL) return 0;
  while ((entry = readdir(dir)) != NULL) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) ++count;
  }
  closedir(dir);
#endif
  return count;
}

/* The bytes of a WAV file's data chunk (inside `file`); NULL when none. */
static const unsigned char* DataChunk(const unsigned char* file, long size, long* length) {
  /* Starts past the 12-byte RIFF header. Each chunk is a 4-byte id and a little-endian 32-bit
     size, then its bytes. */
  long at = 12;
  while (at + 8 <= size) {
    const long chunk = (long)file[at + 4] | ((long)file[at + 5] << 8) | ((long)file[at + 6] << 16) |
                       ((long)file[at + 7] << 24);
    if (memcmp(file + at, "data", 4) == 0) {
      *length = chunk;
      return file + at + 8;
    }
    /* Chunks are padded to an even length. A chunk of 17 bytes is followed by one pad byte, so the
       next one starts 8 + 17 + 1 = 26 bytes on. */
    at += 8 + chunk + (chunk & 1);
  }
  return NULL;
}

/* Runs audioconv with `arguments`; its exit status. */
static int RunAudioconv(const char* arguments) {
  char command[2048];
#if defined(_WIN32)
  /* cmd.exe drops the outer quotes of the whole line. */
  snprintf(command, sizeof command, "\"\"%s\" %s\"", audioconv, arguments);
#else
  /* The program path is quoted so folders with spaces work. The arguments go through as given, so
     callers quote their own values. */
  snprintf(command, sizeof command, "\"%s\" %s", audioconv, arguments);
#endif
  /* The shell's status; 0 only when audioconv ran and exited with 0. */
  return system(command);
}

/* Fails silently; main checks with Exists afterwards. */
static void CopyFile_(const char* from, const char* to) {
  long size = 0;
  unsigned char* data = ReadAll(from, &size);
  FILE* out = OpenUtf8(to, "wb");
  if (data != NULL && out != NULL) fwrite(data, 1, (size_t)size, out);
  if (out != NULL) fclose(out);
  free(data);
}

/* Whether this build can write `path`: MP3 and MP2 need their encoder library. */
static int CanWrite(const char* path) {
  /* Only the last dot counts, and the match is case-sensitive. */
  const char* dot = strrchr(path, '.');
  if (dot != NULL && strcmp(dot, ".mp3") == 0) return AUDIO_TEST_HAS_MP3;
  if (dot != NULL && strcmp(dot, ".mp2") == 0) return AUDIO_TEST_HAS_MP2;
  return 1;
}

/* Zeroing leaves format and writer NULL and rate and channels 0. size tells the library how large
   the caller's struct is; TestBadArguments shows that one byte short is refused. */
static AudioOptions Options(void) {
  AudioOptions options;
  memset(&options, 0, sizeof options);
  options.size = (int)sizeof options;
  /* -1 is how these tests say "no quantizer": TestSameBytesAsAudioconv only passes --quantizer to
     audioconv when the value is 0 or more. */
  options.quantizer = -1;
  return options;
}

/* ---- tests ---- */

static void TestVersion(void) {
  /* Version 1.2.3 packs to 0x010203. The AUDIO_TEST_ values come from the build. */
  CHECK(audioVersion() == ((AUDIO_TEST_MAJOR << 16) | (AUDIO_TEST_MINOR << 8) | AUDIO_TEST_PATCH));
}

/* A conversion audioconv can do gives the same bytes through audioConvert. */
static void TestSameBytesAsAudioconv(void) {
  static const struct {
    const char* input;
    const char* output;
    const char* format;
    const char* writer;
    int rate;
    int channels;
    int quantizer;
  } cases[] = {
      {"in.mp3", "same-a.wav", "PCM 24-bit", NULL, 16000, 1, -1},
      {"in.mp3", "same-b.au", "mu-Law", NULL, 8000, 0, -1},
      {"in.mp3", "same-c.wav", "PCM 16-bit", NULL, 22050, 2, 0},
      {"in.wav", "same-d.wav", "Float 32-bit", NULL, 0, 0, -1},
      {"in.wav", "same-e.au", "PCM 8-bit", NULL, 11025, 1, 2},
      {"in.wav", "same-f.mp3", "64 kbit/s", "Constant", 0, 0, -1},
      {"in.wav", "same-g.mp2", "192 kbit/s", NULL, 0, 0, -1},
      {"in.mp3", "same-h.mp2", "64 kbit/s", NULL, 22050, 1, -1},
  };
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    char arguments[1024];
    char reference[256];
    AudioOptions options = Options();
    int length;
    options.format = cases[i].format;
    options.writer = cases[i].writer;
    options.rate = cases[i].rate;
    options.channels = cases[i].channels;
    options.quantizer = cases[i].quantizer;
    /* Checked before audioconv runs, so a build without the encoder skips the case instead of
       reporting a failure. */
    if (!CanWrite(cases[i].output)) continue;
    snprintf(reference, sizeof reference, "ref-%s", cases[i].output);
    /* length grows with each append, and each one writes at its end. Case e becomes: -q --format
       "PCM 8-bit" --rate 11025 --channels 1 --quantizer 2 in.wav ref-same-e.au */
    length = snprintf(arguments, sizeof arguments, "-q --format \"%s\" --rate %d --channels %d",
                      cases[i].format, cases[i].rate, cases[i].channels);
    if (cases[i].writer != NULL) {
      length += snprintf(arguments + length, sizeof arguments - (size_t)length, " --writer \"%s\"",
                         cases[i].writer);
    }
    if (cases[i].quantizer >= 0) {
      length += snprintf(arguments + length, sizeof arguments - (size_t)length, " --quantizer %d",
                         cases[i].quantizer);
    }
    snprintf(arguments + length, sizeof arguments - (size_t)length, " %s %s", cases[i].input,
             reference);
    /* Both sides run even when audioconv fails; SameFiles then fails because the reference is
       missing. */
    CHECK(RunAudioconv(arguments) == 0);
    CHECK_CODE(audioConvert(cases[i].input, cases[i].output, &options), 0);
    if (!SameFiles(reference, cases[i].output)) {
      fprintf(stderr, "case %u: %s differs from audioconv's %s\n", (unsigned)i, cases[i].output,
              reference);
      ++failures;
    }
  }
}

typedef struct {
  int calls;
  int cancelAt; /* the call that answers non-zero; 0: never */
  /* The done value of the call before, to catch progress that goes back. */
  long long lastDone;
  long long lastTotal;
  int backwards;
} Progress;

/* Gives 1 exactly on call number cancelAt. calls is already 1 at the first test, so cancelAt 0
   never matches and cancelAt 1 cancels at once. */
static int OnProgress(void* user, long long done, long long total) {
  Progress* progress = (Progress*)user;
  ++progress->calls;
  /* The first call compares with 0, which the memset put there. */
  if (done < progress->lastDone) progress->backwards = 1;
  progress->lastDone = done;
  progress->lastTotal = total;
  return progress->calls == progress->cancelAt;
}

/* Gives -2 when the file cannot be opened, a value no reported total can equal. NULL options give
   the input's own frame count, not that of a converted output. */
static long long InputFrames(const char* path) {
  AudioReader* reader = NULL;
  AudioInfo info;
  memset(&info, 0, sizeof info);
  info.size = (int)sizeof info;
  if (audioOpenReader(path, NULL, &reader) != 0) return -2;
  audioGetInfo(reader, &info);
  audioCloseReader(reader);
  return info.frames;
}

static void TestProgressAndCancel(void) {
  Progress progress;
  AudioOptions options = Options();
  char reason[256];
  memset(&progress, 0, sizeof progress);
  options.progress = OnProgress;
  options.user = &progress;

  /* Reported from the start to the whole input, never backwards. */
  CHECK_CODE(audioConvert("in.mp3", "progress.wav", &options), 0);
  /* At least one report during the work and one at the end. */
  CHECK(progress.calls >= 2);
  CHECK(!progress.backwards);
  /* The total is counted in input frames. */
  CHECK(progress.lastTotal == InputFrames("in.mp3"));
  CHECK(progress.lastDone == progress.lastTotal);

  /* Cancelled at the first call: nothing new, an existing target kept, no
   * temporary file left. */
  MakeFolder("cancel");
  /* Exactly 16 bytes, compared after the cancelled conversion. */
  WriteText("cancel/kept.wav", "an existing file");
  memset(&progress, 0, sizeof progress);
  progress.cancelAt = 1;
  CHECK_CODE(audioConvert("in.mp3", "cancel/kept.wav", &options), CANCELLED);
  /* No further callbacks once the host has asked to cancel. */
  CHECK(progress.calls == 1);
  {
    long size = 0;
    unsigned char* data = ReadAll("cancel/kept.wav", &size);
    CHECK(data != NULL && size == 16 && memcmp(data, "an existing file", 16) == 0);
    free(data);
  }
  memset(&progress, 0, sizeof progress);
  progress.cancelAt = 1;
  CHECK_CODE(audioConvert("in.mp3", "cancel/new.au", &options), CANCELLED);
  CHECK(!Exists("cancel/new.au"));
  /* Only kept.wav is left, so the cancelled conversion left no temporary file behind. */
  CHECK(CountEntries("cancel") == 1);
  CHECK(audioGetLastReason(reason, sizeof reason) > 0);
  /* The reason starts with the message and then the code in hex. */
  CHECK(strstr(reason, "Operation cancelled (0x80040211)") == reason);
}

static void TestLastReason(void) {
  char reason[256];
  /* NULL options are allowed and give the defaults. */
  CHECK_CODE(audioConvert("missing.mp3", "never.wav", NULL), CANT_OPEN_FILE);
  CHECK(audioGetLastReason(reason, sizeof reason) > 0);
  CHECK(strstr(reason, "Couldn't open file (0x80040203): ") == reason);
  CHECK(!Exists("never.wav"));
  /* Cut to the buffer, always terminated, the full length returned. */
  CHECK(audioGetLastReason(reason, 9) > 9);
  CHECK(strcmp(reason, "Couldn't") == 0);
  /* Input and output on the same path are refused with a code of their own, before anything is
     opened for writing. */
  CHECK_CODE(audioConvert("in.mp3", "in.mp3", NULL), (int)0x80040204u);
  audioGetLastReason(reason, sizeof reason);
  CHECK(strstr(reason, "the output is the input file") != NULL);
  /* A successful call clears the reason: length 0 and an empty string. */
  CHECK_CODE(audioConvert("in.mp3", "reason.wav", NULL), 0);
  CHECK(audioGetLastReason(reason, sizeof reason) == 0 && reason[0] == '\0');
}

/* Reading to the end gives the samples audioconv stores in a float WAV with
 * the same options, whatever the size of the reads. */
static void TestReaderMatchesFloatWav(void) {
  AudioOptions options = Options();
  AudioReader* reader = NULL;
  AudioInfo info;
  long size = 0, length = 0, frames = 0;
  unsigned char* file;
  const unsigned char* data;
  float block[4096];
  /* The read sizes cycle through 777, 1, 4096 and 13 so that reads cross the library's internal
     block edges in many places. 4096 is the size of block, so no read overruns it. */
  int got, sizes[] = {777, 1, 4096, 13}, turn = 0, mismatch = 0;

  CHECK(RunAudioconv("-q --format \"Float 32-bit\" --rate 16000 --channels 1 in.mp3 "
                     "ref-reader.wav") == 0);
  file = ReadAll("ref-reader.wav", &size);
  CHECK(file != NULL);
  if (file == NULL) return;
  /* length is in bytes; mono float is 4 bytes a frame. */
  data = DataChunk(file, size, &length);
  CHECK(data != NULL && length > 0);

  options.rate = 16000;
  options.channels = 1;
  CHECK_CODE(audioOpenReader("in.mp3", &options, &reader), 0);
  /* Gives up when either side is missing, after freeing the reference. */
  if (reader == NULL || data == NULL) {
    free(file);
    return;
  }
  memset(&info, 0, sizeof info);
  info.size = (int)sizeof info;
  CHECK_CODE(audioGetInfo(reader, &info), 0);
  CHECK(info.channels == 1 && info.rate == 16000);
  while ((got = audioReadFloat(reader, block, sizes[turn++ % 4])) > 0) {
    /* The bounds test comes first, so a reader that gives more frames than the reference is a
       mismatch and memcmp never reads past the data. memcmp compares the floats bit for bit. */
    if ((frames + got) * 4 > length ||
        memcmp(block, data + frames * 4, (size_t)got * sizeof(float)) != 0) {
      mismatch = 1;
    }
    frames += got;
  }
  /* The loop must end on 0, the end of the input, not on a negative code. */
  CHECK(got == 0);
  CHECK(!mismatch);
  CHECK(frames * 4 == length);
  /* Another read at the end still gives 0. */
  CHECK(audioReadFloat(reader, block, 10) == 0); /* still at the end */
  audioCloseReader(reader);
  free(file);
}

/* 16-bit input comes back as the very samples of its data chunk. */
static void TestReaderShortsExact(void) {
  AudioReader* reader = NULL;
  long size = 0, length = 0, frames = 0;
  unsigned char* file = ReadAll("in.wav", &size);
  const unsigned char* data;
  /* Room for 1000 frames of up to 2 channels; the channel check below keeps reads within it. */
  short block[2 * 1000];
  int got, mismatch = 0, channels;
  AudioInfo info;
  if (file == NULL) {
    CHECK(file != NULL);
    return;
  }
  data = DataChunk(file, size, &length);
  CHECK_CODE(audioOpenReader("in.wav", NULL, &reader), 0);
  memset(&info, 0, sizeof info);
  info.size = (int)sizeof info;
  CHECK_CODE(audioGetInfo(reader, &info), 0);
  CHECK(strcmp(info.sampleFormat, "PCM 16-bit") == 0);
  channels = info.channels;
  CHECK(channels >= 1 && channels <= 2);
  while (reader != NULL && (got = audioReadShort(reader, block, 1000)) > 0) {
    int i;
    for (i = 0; i < got * channels; ++i) {
      /* Byte offset of sample i in the chunk: at frame 1000 in stereo, i = 5 gives (2000 + 5) * 2
         = 4010. */
      const long at = (frames * channels + i) * 2;
      /* Samples in a WAV data chunk are little-endian 16-bit. */
      const short stored = (short)(data[at] | (data[at + 1] << 8));
      if (at + 1 >= length || block[i] != stored) mismatch = 1;
    }
    frames += got;
  }
  CHECK(!mismatch);
  CHECK(frames * channels * 2 == length);
  audioCloseReader(reader);
  free(file);
}

static void TestReaderTags(void) {
  AudioReader* reader = NULL;
  char text[64];
  AudioWriter* writer = NULL;
  float silence[64];
  memset(silence, 0, sizeof silence);
  CHECK_CODE(audioOpenWriter("tagged.wav", 8000, 1, NULL, &writer), 0);
  CHECK_CODE(audioSetTag(writer, "title", "A title"), 0);
  CHECK_CODE(audioSetTag(writer, "artist", "Someone"), 0);
  CHECK(audioWriteFloat(writer, silence, 64) == 64);
  /* A tag is refused once samples have been written, with a code other than INVALID_PARAMETER. */
  CHECK_CODE(audioSetTag(writer, "album", "too late"), (int)0x80040207u);
  CHECK_CODE(audioCloseWriter(writer), 0);

  CHECK_CODE(audioOpenReader("tagged.wav", NULL, &reader), 0);
  CHECK(audioGetTag(reader, "title", text, sizeof text) == 7 && strcmp(text, "A title") == 0);
  CHECK(audioGetTag(reader, "artist", text, sizeof text) == 7 && strcmp(text, "Someone") == 0);
  /* A known tag that is not set gives 0 and an empty string; an unknown tag name is
     INVALID_PARAMETER instead. */
  CHECK(audioGetTag(reader, "album", text, sizeof text) == 0 && text[0] == '\0');
  /* Cut to the buffer, the full length returned. */
  CHECK(audioGetTag(reader, "title", text, 3) == 7 && strcmp(text, "A ") == 0);
  audioCloseReader(reader);
}

/* Float samples in, each writer's file out, read back. */
static void TestWriterRoundTrip(void) {
  static const struct {
    const char* path;
    const char* format;
    int exact;       /* the samples come back as written */
    const char* tag; /* the tag the format stores */
  } cases[] = {
      {"round.wav", "Float 32-bit", 1, "title"},
      {"round.au", "Float 32-bit", 1, "comment"},
      {"round.mp3", NULL, 0, NULL},
      {"round.mp2", NULL, 0, NULL},
  };
  /* One second of stereo at 44100 Hz. */
  enum { kFrames = 44100, kChannels = 2 };
  /* Static to keep about 350 KB of samples off the stack. */
  static float samples[kFrames * kChannels];
  static float back[kFrames * kChannels + 8192];
  size_t i;
  int f;
  /* 440 Hz at 0.5 on the left, 660 Hz at 0.25 on the right. */
  for (f = 0; f < kFrames; ++f) {
    samples[2 * f] = (float)(0.5 * sin(f * 2 * 3.14159265358979 * 440 / 44100));
    samples[2 * f + 1] = (float)(0.25 * sin(f * 2 * 3.14159265358979 * 660 / 44100));
  }
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    AudioWriter* writer = NULL;
    AudioReader* reader = NULL;
    AudioOptions options = Options();
    AudioInfo info;
    char text[64];
    int written = 0, got, total = 0;
    if (!CanWrite(cases[i].path)) continue;
    /* NULL for MP3 and MP2 leaves the writer's own default format. */
    options.format = cases[i].format;
    Remove(cases[i].path); /* from an earlier run */
    CHECK_CODE(audioOpenWriter(cases[i].path, 44100, kChannels, &options, &writer), 0);
    /* Without a writer the rest of the case cannot run. */
    if (writer == NULL) continue;
    if (cases[i].tag != NULL) CHECK_CODE(audioSetTag(writer, cases[i].tag, "Round trip"), 0);
    /* Blocks of odd sizes, the last one short. */
    while (written < kFrames) {
      /* Blocks of 1000 frames; 44100 = 44 * 1000 + 100, so the last block has 100. */
      const int n = kFrames - written < 1000 ? kFrames - written : 1000;
      CHECK(audioWriteFloat(writer, samples + written * kChannels, n) == n);
      written += n;
    }
    /* The path stays empty while writing and only appears once the writer is closed. */
    CHECK(!Exists(cases[i].path)); /* only once it is complete */
    CHECK_CODE(audioCloseWriter(writer), 0);
    CHECK(Exists(cases[i].path));

    CHECK_CODE(audioOpenReader(cases[i].path, NULL, &reader), 0);
    if (reader == NULL) continue;
    memset(&info, 0, sizeof info);
    info.size = (int)sizeof info;
    CHECK_CODE(audioGetInfo(reader, &info), 0);
    CHECK(info.rate == 44100 && info.channels == kChannels);
    /* Everything there is, up to the room left (a Layer II file is padded
     * to whole frames). */
    while (total + 4096 <= kFrames + 8192 &&
           (got = audioReadFloat(reader, back + total * kChannels, 4096)) > 0) {
      total += got;
    }
    if (cases[i].exact) {
      CHECK(total == kFrames);
      CHECK(memcmp(back, samples, sizeof samples) == 0);
    } else {
      /* An encoder pads the start and the end; the tone is still there. */
      double energy = 0;
      int k;
      CHECK(total >= kFrames);
      for (k = 0; k < total * kChannels; ++k) energy += back[k] * back[k];
      CHECK(energy / (total * kChannels) > 0.05);
    }
    if (cases[i].tag != NULL) {
      /* 10 is the length of "Round trip". */
      CHECK(audioGetTag(reader, cases[i].tag, text, sizeof text) == 10);
      CHECK(strcmp(text, "Round trip") == 0);
    }
    audioCloseReader(reader);
  }

  /* 16-bit samples come back exactly from a 16-bit file. */
  {
    static short shorts[2000];
    short again[2000];
    AudioWriter* writer = NULL;
    AudioReader* reader = NULL;
    int k;
    /* Values spread over the whole 16-bit range: k = 1 gives 7919 - 32768 = -24849. 2000 values
       are 1000 stereo frames. */
    for (k = 0; k < 2000; ++k) shorts[k] = (short)((k * 7919) % 65536 - 32768);
    CHECK_CODE(audioOpenWriter("shorts.wav", 8000, 2, NULL, &writer), 0);
    CHECK(audioWriteShort(writer, shorts, 1000) == 1000);
    CHECK_CODE(audioCloseWriter(writer), 0);
    CHECK_CODE(audioOpenReader("shorts.wav", NULL, &reader), 0);
    CHECK(audioReadShort(reader, again, 1000) == 1000);
    CHECK(memcmp(again, shorts, sizeof shorts) == 0);
    audioCloseReader(reader);
  }

  /* Aborted: nothing at the path, an existing file kept. */
  {
    AudioWriter* writer = NULL;
    WriteText("aborted.wav", "keep me");
    CHECK_CODE(audioOpenWriter("aborted.wav", 8000, 1, NULL, &writer), 0);
    CHECK(audioWriteFloat(writer, samples, 100) == 100);
    /* Aborting throws away the written samples instead of replacing the file. */
    audioAbortWriter(writer);
    CHECK(SameFiles("aborted.wav", "aborted.wav"));
    {
      long size = 0;
      unsigned char* data = ReadAll("aborted.wav", &size);
      /* The 7 bytes planted before the writer opened are still there. */
      CHECK(data != NULL && size == 7 && memcmp(data, "keep me", 7) == 0);
      free(data);
    }
    MakeFolder("abort");
    CHECK_CODE(audioOpenWriter("abort/new.au", 8000, 1, NULL, &writer), 0);
    audioAbortWriter(writer);
    /* Aborting a new file in an empty folder leaves it empty, so no temporary file remains. */
    CHECK(CountEntries("abort") == 0);
  }
}

/* Every bad argument: 0x80040201 and no crash. */
static void TestBadArguments(void) {
  AudioOptions small = Options();
  AudioReader* reader = NULL;
  AudioWriter* writer = NULL;
  AudioInfo info;
  char text[16];
  float floats[16];
  short shorts[16];
  /* One byte short of the struct the test was built with. */
  small.size = (int)sizeof small - 1;

  CHECK_CODE(audioConvert(NULL, "x.wav", NULL), INVALID_PARAMETER);
  CHECK_CODE(audioConvert("in.mp3", NULL, NULL), INVALID_PARAMETER);
  CHECK_CODE(audioConvert("in.mp3", "bad.wav", &small), INVALID_PARAMETER);
  CHECK(!Exists("bad.wav"));
  CHECK_CODE(audioGetLastReason(NULL, 16), INVALID_PARAMETER);
  CHECK_CODE(audioGetLastReason(text, 0), INVALID_PARAMETER);

  CHECK_CODE(audioOpenReader(NULL, NULL, &reader), INVALID_PARAMETER);
  /* A failed open leaves the handle NULL. */
  CHECK(reader == NULL);
  CHECK_CODE(audioOpenReader("in.mp3", NULL, NULL), INVALID_PARAMETER);
  CHECK_CODE(audioOpenReader("in.mp3", &small, &reader), INVALID_PARAMETER);
  CHECK(reader == NULL);
  CHECK_CODE(audioGetInfo(NULL, &info), INVALID_PARAMETER);
  CHECK_CODE(audioGetTag(NULL, "title", text, sizeof text), INVALID_PARAMETER);
  CHECK_CODE(audioReadFloat(NULL, floats, 1), INVALID_PARAMETER);
  CHECK_CODE(audioReadShort(NULL, shorts, 1), INVALID_PARAMETER);
  /* Closing NULL must simply return. */
  audioCloseReader(NULL);

  CHECK_CODE(audioOpenReader("in.mp3", NULL, &reader), 0);
  if (reader != NULL) {
    CHECK_CODE(audioGetInfo(reader, NULL), INVALID_PARAMETER);
    memset(&info, 0, sizeof info);
    info.size = (int)sizeof info - 1;
    CHECK_CODE(audioGetInfo(reader, &info), INVALID_PARAMETER);
    CHECK_CODE(audioGetTag(reader, NULL, text, sizeof text), INVALID_PARAMETER);
    CHECK_CODE(audioGetTag(reader, "title", NULL, sizeof text), INVALID_PARAMETER);
    CHECK_CODE(audioGetTag(reader, "title", text, 0), INVALID_PARAMETER);
    /* An unknown tag name is a bad argument, unlike a known tag that is absent. */
    CHECK_CODE(audioGetTag(reader, "no such tag", text, sizeof text), INVALID_PARAMETER);
    CHECK_CODE(audioReadFloat(reader, NULL, 1), INVALID_PARAMETER);
    CHECK_CODE(audioReadFloat(reader, floats, -1), INVALID_PARAMETER);
    CHECK_CODE(audioReadShort(reader, NULL, 1), INVALID_PARAMETER);
    CHECK_CODE(audioReadShort(reader, shorts, -1), INVALID_PARAMETER);
    /* Asking for 0 frames gives 0, not an error. */
    CHECK(audioReadFloat(reader, floats, 0) == 0);
    /* The handle still works after them. */
    CHECK(audioReadFloat(reader, floats, 4) == 4);
    audioCloseReader(reader);
  }

  CHECK_CODE(audioOpenWriter(NULL, 8000, 1, NULL, &writer), INVALID_PARAMETER);
  CHECK_CODE(audioOpenWriter("bad.wav", 0, 1, NULL, &writer), INVALID_PARAMETER);
  CHECK_CODE(audioOpenWriter("bad.wav", 8000, 0, NULL, &writer), INVALID_PARAMETER);
  CHECK_CODE(audioOpenWriter("bad.wav", -8000, 1, NULL, &writer), INVALID_PARAMETER);
  CHECK_CODE(audioOpenWriter("bad.wav", 8000, 1, NULL, NULL), INVALID_PARAMETER);
  CHECK_CODE(audioOpenWriter("bad.wav", 8000, 1, &small, &writer), INVALID_PARAMETER);
  CHECK(!Exists("bad.wav"));
  CHECK_CODE(audioSetTag(NULL, "title", "x"), INVALID_PARAMETER);
  CHECK_CODE(audioWriteFloat(NULL, floats, 1), INVALID_PARAMETER);
  CHECK_CODE(audioWriteShort(NULL, shorts, 1), INVALID_PARAMETER);
  CHECK_CODE(audioCloseWriter(NULL), INVALID_PARAMETER);
  audioAbortWriter(NULL);

  CHECK_CODE(audioOpenWriter("bad.wav", 8000, 1, NULL, &writer), 0);
  if (writer != NULL) {
    memset(floats, 0, sizeof floats);
    CHECK_CODE(audioSetTag(writer, NULL, "x"), INVALID_PARAMETER);
    CHECK_CODE(audioSetTag(writer, "title", NULL), INVALID_PARAMETER);
    CHECK_CODE(audioSetTag(writer, "no such tag", "x"), INVALID_PARAMETER);
    CHECK_CODE(audioWriteFloat(writer, NULL, 1), INVALID_PARAMETER);
    CHECK_CODE(audioWriteFloat(writer, floats, -1), INVALID_PARAMETER);
    CHECK_CODE(audioWriteShort(writer, NULL, 1), INVALID_PARAMETER);
    CHECK_CODE(audioWriteShort(writer, shorts, -1), INVALID_PARAMETER);
    /* Aborted instead of closed, so bad.wav never appears. */
    audioAbortWriter(writer);
  }
  CHECK(!Exists("bad.wav"));
}

/* UTF-8 names, outside any ANSI code page, on every path of the interface. */
static void TestUtf8Names(void) {
  const char* converted = "\xe6\x97\xa5\xe6\x9c\xac-\xd0\x96-\xce\xa9.wav";
  const char* written = "\xe2\x82\xac-\xe3\x81\x82.au";
  AudioReader* reader = NULL;
  AudioWriter* writer = NULL;
  /* 256 stereo frames. The mono writer further down takes only the first 256 values. */
  float samples[2 * 256]; /* the input is stereo */
  memset(samples, 0, sizeof samples);
  /* Outputs of an earlier run would make the Exists checks meaningless. */
  Remove(converted);
  Remove(written);
  CHECK_CODE(audioConvert("in.mp3", converted, NULL), 0);
  CHECK(Exists(converted));
  CHECK_CODE(audioOpenReader(converted, NULL, &reader), 0);
  CHECK(reader != NULL && audioReadFloat(reader, samples, 256) == 256);
  audioCloseReader(reader);
  CHECK_CODE(audioOpenWriter(written, 8000, 1, NULL, &writer), 0);
  CHECK(audioWriteFloat(writer, samples, 256) == 256);
  CHECK_CODE(audioCloseWriter(writer), 0);
  CHECK(Exists(written));

  /* The encoder libraries write under such names too, byte for byte as
   * under a plain name, and the files read back. The MP3 library rewrites
   * its header through a narrow name, which a host without the UTF-8 code
   * page on a volume without short names does not have: the library then
   * works on a copy of the frame, and the bytes are the same. */
  {
    static const struct {
      const char* name;
      const char* plain;
      const char* title; /* through a writer handle, with this title in front unless "" */
    } encoded[] = {
        {"Gr\xc3\xbc\xc3\x9f"
         "e \xe6\x97\xa5\xe6\x9c\xac.mp3",
         "plain.mp3", NULL},
        {"\xe2\x82\xac-\xe3\x81\x82.mp2", "plain.mp2", NULL},
        {"\xe6\x97\xa5\xe6\x9c\xac-\xd0\x96 tagged.mp3", "plain tagged.mp3",
         "\xe6\x97\xa5\xe6\x9c\xac"},
        /* No tag: the library's header rewrite is the last write, and the
         * file is flushed by its name. */
        {"\xe2\x82\xac-\xe3\x81\x82 untagged.mp3", "plain untagged.mp3", ""},
    };
    size_t i;
    for (i = 0; i < sizeof encoded / sizeof encoded[0]; ++i) {
      AudioInfo info;
      int pass;
      if (!CanWrite(encoded[i].name)) continue;
      /* Pass 0 writes under the non-ASCII name and pass 1 under the plain one, the same way each
         time; the two files must match byte for byte. */
      for (pass = 0; pass < 2; ++pass) {
        const char* path = pass == 0 ? encoded[i].name : encoded[i].plain;
        Remove(path);
        if (encoded[i].title == NULL) {
          CHECK_CODE(audioConvert("in.wav", path, NULL), 0);
        } else {
          writer = NULL;
          CHECK_CODE(audioOpenWriter(path, 44100, 2, NULL, &writer), 0);
          /* Skips this pass only; the comparison after the passes then fails. */
          if (writer == NULL) continue;
          if (encoded[i].title[0] != '\0') {
            CHECK_CODE(audioSetTag(writer, "title", encoded[i].title), 0);
          }
          CHECK(audioWriteFloat(writer, samples, 256) == 256);
          CHECK_CODE(audioCloseWriter(writer), 0);
        }
        CHECK(Exists(path));
      }
      CHECK(SameFiles(encoded[i].name, encoded[i].plain));
      reader = NULL;
      CHECK_CODE(audioOpenReader(encoded[i].name, NULL, &reader), 0);
      if (reader == NULL) continue;
      memset(&info, 0, sizeof info);
      info.size = (int)sizeof info;
      CHECK_CODE(audioGetInfo(reader, &info), 0);
      /* in.wav, made in main, and the writer both use 2 channels at 44100 Hz. */
      CHECK(info.channels == 2 && info.rate == 44100);
      CHECK(audioReadFloat(reader, samples, 256) == 256);
      if (encoded[i].title != NULL && encoded[i].title[0] != '\0') {
        char title[64];
        CHECK(audioGetTag(reader, "title", title, (int)sizeof title) > 0 &&
              strcmp(title, encoded[i].title) == 0);
      }
      audioCloseReader(reader);
    }
  }
}

int main(int argc, char** argv) {
  char source[1024];
  /* Exits with 2 on wrong usage, apart from the 1 of a failed run. */
  if (argc != 3) {
    fprintf(stderr, "usage: test_hostapi AUDIOCONV VECTORS_DIR\n");
    return 2;
  }
  audioconv = argv[1];
  vectors = argv[2];
  snprintf(source, sizeof source, "%s/l3-sin1k0db.bit", vectors);
  /* Every test converts from this copy, or from in.wav made from it, in the scratch folder. */
  CopyFile_(source, "in.mp3");
  if (!Exists("in.mp3")) {
    fprintf(stderr, "cannot copy %s\n", source);
    return 1;
  }
  /* A stereo 16-bit WAV input, made by audioconv. */
  if (RunAudioconv("-q --format \"PCM 16-bit\" --channels 2 --rate 44100 in.mp3 in.wav") != 0) {
    /* Without in.wav the tests that compare with audioconv or read a 16-bit input cannot run. */
    fprintf(stderr, "audioconv could not make in.wav\n");
    return 1;
  }

  /* The tests share files in the scratch folder, so in.mp3 and in.wav must exist before any of
     them runs. */
  TestVersion();
  TestSameBytesAsAudioconv();
  TestProgressAndCancel();
  TestLastReason();
  TestReaderMatchesFloatWav();
  TestReaderShortsExact();
  TestReaderTags();
  TestWriterRoundTrip();
  TestBadArguments();
  TestUtf8Names();

  /* Any failed check anywhere fails the run. */
  if (failures != 0) {
    fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  printf("all checks passed\n");
  return 0;
}
