/* Audio: converts audio files from one format to another.
 *
 * Every function returns a 32-bit result code: zero or positive is success,
 * negative is a failure whose English message audioGetErrorMsg gives.
 * The six conversion and message functions take paths as narrow-character
 * strings in the system's code page; the general functions below them take
 * UTF-8 paths on every system. */
#ifndef AUDIO_AUDIO_H
#define AUDIO_AUDIO_H

#if defined(_WIN32)
#define AUDIO_CALL __cdecl
#if defined(AUDIO_BUILDING_LIBRARY)
#define AUDIO_EXPORT __declspec(dllexport)
#elif defined(AUDIO_STATIC)
#define AUDIO_EXPORT
#else
#define AUDIO_EXPORT __declspec(dllimport)
#endif
#else
#define AUDIO_CALL
#if defined(AUDIO_BUILDING_LIBRARY)
#define AUDIO_EXPORT __attribute__((visibility("default")))
#else
#define AUDIO_EXPORT
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* To mu-law, 8000 Hz, one channel (format by the output's extension). */
AUDIO_EXPORT int AUDIO_CALL audioWAV2AU(const char* inPath, const char* outPath);
/* To MP3 at `kbps` kbit/s, 22050 Hz, one channel. */
AUDIO_EXPORT int AUDIO_CALL audioWAV2MP3(const char* inPath, const char* outPath, int kbps);
/* To 16-bit PCM, 22050 Hz, one channel. */
AUDIO_EXPORT int AUDIO_CALL audioWAV2PCM16(const char* inPath, const char* outPath);
/* The same function as audioWAV2PCM16, under a second name. */
AUDIO_EXPORT int AUDIO_CALL audioMP32PCM16(const char* inPath, const char* outPath);
/* 1 if `code` is a failure (negative), else 0. */
AUDIO_EXPORT int AUDIO_CALL audioIsFailed(int code);
/* Copies the message of `code` into `buffer` of `size` bytes, always
 * zero-terminated (cut to size - 1 characters). Returns 1. */
AUDIO_EXPORT int AUDIO_CALL audioGetErrorMsg(int code, char* buffer, int size);

/* The general interface. Results are the library's codes: 0 or a positive
 * count is success. Handles are used from one thread at a time; different
 * handles and conversions may run at once. */

/* The library's version, 0x00MMmmpp: major, minor, patch. */
AUDIO_EXPORT int AUDIO_CALL audioVersion(void);

typedef struct AudioOptions {
  int size;              /* sizeof(AudioOptions), set by the caller: later versions may grow it */
  const char* format;    /* sub-format name as --formats lists it ("PCM 24-bit", "128 kbit/s"); NULL: the writer's default */
  const char* writer;    /* text that the writer's description contains; NULL: by the output's extension */
  int rate;              /* output rate in Hz; 0: the input's */
  int channels;          /* output channels; 0: the input's */
  int quantizer;         /* quantizer mode; -1: the library's current one */
  int threads;           /* cores the conversion may keep busy; 0: all */
  int (*progress)(void* user, long long framesDone, long long framesTotal); /* may be NULL; non-zero cancels */
  void* user;
} AudioOptions;

/* Converts `inPath` to `outPath` (options may be NULL: the defaults). The
 * output is written under a temporary name and takes its name only when
 * complete; on failure or cancel nothing is left and an existing file is
 * kept. A progress callback returning non-zero cancels with 0x80040211. */
AUDIO_EXPORT int AUDIO_CALL audioConvert(const char* inPath, const char* outPath,
                                         const AudioOptions* options);
/* Why the last call on this thread failed, "" if it did not. Copies at most
 * size - 1 characters and a zero; returns the full length. */
AUDIO_EXPORT int AUDIO_CALL audioGetLastReason(char* buffer, int size);

#ifdef __cplusplus
}
#endif

#endif /* AUDIO_AUDIO_H */
