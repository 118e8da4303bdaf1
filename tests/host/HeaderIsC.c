/* Hosts written in C include the same header: building this unit as C keeps
 * the header free of C++. */
#include "Audio.h"

typedef int(AUDIO_CALL* AudioConvertFn)(const char*, const char*);
typedef int(AUDIO_CALL* AudioConvertMp3Fn)(const char*, const char*, int);
typedef int(AUDIO_CALL* AudioIsFailedFn)(int);
typedef int(AUDIO_CALL* AudioGetErrorMsgFn)(int, char*, int);

/* The pointer types a host declares match the header's declarations. */
void HostHeaderTypesAgree(void) {
  AudioConvertFn convert = audioWAV2PCM16;
  AudioConvertFn convertAu = audioWAV2AU;
  AudioConvertFn convertMp3Input = audioMP32PCM16;
  AudioConvertMp3Fn convertMp3 = audioWAV2MP3;
  AudioIsFailedFn isFailed = audioIsFailed;
  AudioGetErrorMsgFn getErrorMsg = audioGetErrorMsg;
  (void)convert;
  (void)convertAu;
  (void)convertMp3Input;
  (void)convertMp3;
  (void)isFailed;
  (void)getErrorMsg;
}

/* The general interface's types and functions, as a C host spells them. */
typedef int(AUDIO_CALL* AudioConvertOptionsFn)(const char*, const char*, const AudioOptions*);
typedef int(AUDIO_CALL* AudioOpenReaderFn)(const char*, const AudioOptions*, AudioReader**);
typedef int(AUDIO_CALL* AudioReadFloatFn)(AudioReader*, float*, int);
typedef int(AUDIO_CALL* AudioOpenWriterFn)(const char*, int, int, const AudioOptions*,
                                           AudioWriter**);
typedef int(AUDIO_CALL* AudioWriteShortFn)(AudioWriter*, const short*, int);
typedef void(AUDIO_CALL* AudioAbortWriterFn)(AudioWriter*);

void HostGeneralTypesAgree(void) {
  AudioConvertOptionsFn convert = audioConvert;
  AudioOpenReaderFn openReader = audioOpenReader;
  AudioReadFloatFn readFloat = audioReadFloat;
  AudioOpenWriterFn openWriter = audioOpenWriter;
  AudioWriteShortFn writeShort = audioWriteShort;
  AudioAbortWriterFn abortWriter = audioAbortWriter;
  AudioOptions options = {sizeof(AudioOptions), 0, 0, 0, 0, -1, 0, 0, 0};
  AudioInfo info = {sizeof(AudioInfo), 0, 0, -1, {0}, {0}};
  (void)convert;
  (void)openReader;
  (void)readFloat;
  (void)openWriter;
  (void)writeShort;
  (void)abortWriter;
  (void)options;
  (void)info;
}
