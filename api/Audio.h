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

/* The declarations below keep the layout of the interface's documentation. */
/* clang-format off */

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

typedef struct AudioReader AudioReader;
typedef struct AudioInfo {
  int size; int channels; int rate; long long frames;  /* frames: -1 when not known */
  char format[64]; char sampleFormat[64];
} AudioInfo;
/* Opens a file for reading; options' rate and channels convert on the way. */
AUDIO_EXPORT int AUDIO_CALL audioOpenReader(const char* path, const AudioOptions* options,
                                            AudioReader** reader);
AUDIO_EXPORT int AUDIO_CALL audioGetInfo(AudioReader* reader, AudioInfo* info);
/* "title", "artist", ... as audioconv --info names them; the length of the
 * text, 0 when the file has no such tag. */
AUDIO_EXPORT int AUDIO_CALL audioGetTag(AudioReader* reader, const char* name, char* buffer,
                                        int size);
/* Frames read; 0 at the end; < 0 a failure. */
AUDIO_EXPORT int AUDIO_CALL audioReadFloat(AudioReader* reader, float* interleaved, int frames);
AUDIO_EXPORT int AUDIO_CALL audioReadShort(AudioReader* reader, short* interleaved, int frames);
AUDIO_EXPORT void AUDIO_CALL audioCloseReader(AudioReader* reader);

typedef struct AudioWriter AudioWriter;
/* Opens `path` for writing samples of `rate` Hz and `channels` channels; the
 * writer is chosen by the extension (or options' writer), options' rate and
 * channels convert on the way. */
AUDIO_EXPORT int AUDIO_CALL audioOpenWriter(const char* path, int rate, int channels,
                                            const AudioOptions* options, AudioWriter** writer);
/* Before the first samples are written. */
AUDIO_EXPORT int AUDIO_CALL audioSetTag(AudioWriter* writer, const char* name, const char* value);
AUDIO_EXPORT int AUDIO_CALL audioWriteFloat(AudioWriter* writer, const float* interleaved,
                                            int frames);
AUDIO_EXPORT int AUDIO_CALL audioWriteShort(AudioWriter* writer, const short* interleaved,
                                            int frames);
/* Finishes the file; on failure no file is left at the path. */
AUDIO_EXPORT int AUDIO_CALL audioCloseWriter(AudioWriter* writer);
/* Nothing is left at the path; an existing file there is kept. */
AUDIO_EXPORT void AUDIO_CALL audioAbortWriter(AudioWriter* writer);

/* clang-format on */

#ifdef __cplusplus
}
#endif

#endif /* AUDIO_AUDIO_H */
