/* Audio: converts audio files from one format to another.
 *
 * Every function returns a 32-bit result code: zero or positive is success,
 * negative is a failure whose English message audioGetErrorMsg gives.
 * Paths are narrow-character strings in the system's code page. */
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

#ifdef __cplusplus
}
#endif

#endif /* AUDIO_AUDIO_H */
