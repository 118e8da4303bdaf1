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
