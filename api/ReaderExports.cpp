// Reader handles: a file decoded through the same chain and planner as a
// conversion, its samples handed to the host's buffers.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "api/Audio.h"
#include "api/ChainBuilder.h"
#include "api/FailureReason.h"
#include "api/HostOptions.h"
#include "api/LastReason.h"
#include "api/LibraryRegistry.h"
#include "api/MemorySink.h"
#include "api/ThreadPlan.h"
#include "core/FileReaderSource.h"
#include "core/TagIndex.h"
#include "platform/PathEncoding.h"

// The handle a host holds from audioOpenReader until audioCloseReader, with the format taken once
// at open.
struct AudioReader {
  // The chain from the reader to the sink; released through the sink once
  // linked, the reader on its own before.
  audio::FileReaderSource* reader = nullptr;
  audio::MemorySink* sink = nullptr;
  // The stream as the stage next to the sink delivers it after LinkChain, not necessarily the
  // file's own.
  audio::StreamFormat format;
  // The first failure of a read: every later read repeats it.
  audio::ResultCode failure = audio::kOk;

  ~AudioReader() {
    // A sink with a peer means LinkChain succeeded; otherwise each part, either of which may be
    // null, is released on its own.
    if (sink != nullptr && sink->peer() != nullptr) {
      sink->Release();
    } else {
      if (sink != nullptr) sink->Release();
      if (reader != nullptr) reader->Release();
    }
  }
};

namespace audio {
namespace {

// The channel range of the WAV writer: a reader handle gives what a
// conversion to a float WAV file would store.
void WavChannelRange(int* minChannels, int* maxChannels) {
  const FormatRegistry& registry = LibraryRegistry();
  // Only the extension of this name matters; with no WAV writer registered, 1 to 65535 channels
  // are taken.
  const int wav = registry.FindWriterByExtension("a.wav");
  *minChannels = wav >= 0 ? registry.GetEntry(wav)->minChannels : 1;
  *maxChannels = wav >= 0 ? registry.GetEntry(wav)->maxChannels : 65535;
}

[[nodiscard]] ResultCode Open(const char* path, const AudioOptions* options, AudioReader** out) {
  // `out` is checked and then cleared, so every later failure leaves the host a null handle.
  if (out == nullptr) return Fail(kInvalidParameter, "the handle pointer is NULL");
  *out = nullptr;
  if (path == nullptr) return Fail(kInvalidParameter, "the path is NULL");
  HostOptions host;
  std::string reason;
  ResultCode result = ReadHostOptions(options, &host, &reason);
  if (Failed(result)) return Fail(result, reason);

  // The unique_ptr deletes the handle, and with it the reader or the chain, on every early return.
  std::unique_ptr<AudioReader> handle(new (std::nothrow) AudioReader);
  if (!handle) return Fail(kOutOfMemory);
  result = LibraryRegistry().OpenSource(&handle->reader, path, kAutoFormat);
  if (Succeeded(result)) result = handle->reader->Open();
  if (Failed(result)) {
    // The reader's own refusal is preferred; otherwise the failure is explained from the path
    // alone.
    const std::string refusal = handle->reader != nullptr ? handle->reader->refusal() : "";
    return Fail(result, !refusal.empty() ? refusal : ExplainFailure(result, path, "", nullptr));
  }
  handle->sink = new (std::nothrow) MemorySink;
  // With a null sink, the handle's destructor releases the reader alone.
  if (handle->sink == nullptr) return Fail(kOutOfMemory);
  int minChannels = 1;
  int maxChannels = 1;
  WavChannelRange(&minChannels, &maxChannels);
  // Links reader to sink with the host's channel and rate requests, held to the WAV writer's
  // channel range.
  result =
      LinkChain(handle->reader, handle->sink, minChannels, maxChannels, host.channels, host.rate);
  if (Failed(result)) {
    // kInvalidParameter from linking is reported as a channel count out of range; other failures
    // get no detail.
    return Fail(result, result == kInvalidParameter ? "the channel count is out of range" : "");
  }
  // The decoder moves to a worker thread only when the reader can do that and the plan for the
  // host's thread count asks for it.
  const ThreadPlan plan =
      PlanThreads(CoresOf(host.threads), handle->reader->CanDecodeOnWorker(), false);
  if (plan.decoderOnWorker) handle->reader->DecodeOnWorker(true);
  // The format after linking, which audioGetInfo reports and audioReadShort uses to count samples.
  handle->format = handle->sink->peer()->GetFormat();
  *out = handle.release();
  return kOk;
}

// Keeps the first failure of a read and returns it with its detail.
int ReadFailed(AudioReader* reader, ResultCode result) {
  // Stored, so every later read returns it at once without touching the chain.
  reader->failure = result;
  std::string detail;
  // Only a failed file read has a detail of its own from the reader.
  if (result == kCantReadFile) detail = reader->reader->readFailure();
  return Fail(result, detail);
}

// Brings up to `frames` frames into the sink; the frames there, or a
// failure.
int Fill(AudioReader* reader, int frames) {
  if (Failed(reader->failure)) return Fail(reader->failure);
  const ResultCode result = reader->sink->Fill(static_cast<u32>(frames));
  if (Failed(result)) return ReadFailed(reader, result);
  const u32 available = reader->sink->Available();
  // A block may leave more frames kept than were asked for; example: asking 1000 when a block of
  // 4096 arrived reports 1000.
  return static_cast<int>(available < static_cast<u32>(frames) ? available : frames);
}

// Reads up to `frames` frames straight into the host's buffer; the frames
// read, or a failure.
int ReadInto(AudioReader* reader, float* interleaved, int frames) {
  if (Failed(reader->failure)) return Fail(reader->failure);
  u32 got = 0;
  const ResultCode result = reader->sink->Read(interleaved, static_cast<u32>(frames), &got);
  if (Failed(result)) return ReadFailed(reader, result);
  return static_cast<int>(got);
}

// Example: s = -1 gives x = -0.5 / 32767.5; multiplied back that is -0.5, and its floor is -1.
short ToShort(float sample) {
  // The inverse of the integer mapping x = (s + 0.5) / 32767.5, so that
  // 16-bit input comes back exactly.
  const double value = std::floor(static_cast<double>(sample) * 32767.5);
  // The negated test also sends NaN to -32768.
  if (!(value > -32768.0)) return -32768;
  // Clamps values that the float input carries beyond the 16-bit range.
  if (value > 32767.0) return 32767;
  return static_cast<short>(value);
}

// kInvalidParameter, with the reason recorded, for arguments no read takes.
[[nodiscard]] ResultCode CheckRead(AudioReader* reader, const void* buffer, int frames) {
  if (reader == nullptr || buffer == nullptr || frames < 0) {
    return Fail(kInvalidParameter, reader == nullptr   ? "the reader is NULL"
                                   : buffer == nullptr ? "the buffer is NULL"
                                                       : "the frame count is negative");
  }
  return kOk;
}

}  // namespace
}  // namespace audio

extern "C" {

AUDIO_EXPORT int AUDIO_CALL audioOpenReader(const char* path, const AudioOptions* options,
                                            AudioReader** reader) {
  // Each export clears first, so LastReason speaks only of this call.
  audio::ClearLastReason();
  const audio::platform::ScopedUtf8Paths utf8;
  return audio::Open(path, options, reader);
}

AUDIO_EXPORT int AUDIO_CALL audioGetInfo(AudioReader* reader, AudioInfo* info) {
  audio::ClearLastReason();
  if (reader == nullptr || info == nullptr) {
    return audio::Fail(audio::kInvalidParameter,
                       reader == nullptr ? "the reader is NULL" : "the info is NULL");
  }
  // The same size check as for AudioOptions: fields beyond a smaller structure are never written.
  if (info->size < static_cast<int>(sizeof(AudioInfo))) {
    return audio::Fail(audio::kInvalidParameter, "AudioInfo.size is " + std::to_string(info->size) +
                                                     "; this library needs " +
                                                     std::to_string(sizeof(AudioInfo)));
  }
  info->channels = static_cast<int>(reader->format.channels);
  info->rate = static_cast<int>(reader->format.rate);
  // kUnknownLength reaches the host as -1.
  info->frames = reader->format.frames == audio::kUnknownLength
                     ? -1
                     : static_cast<long long>(reader->format.frames);
  // snprintf cuts the text to the field's size and ends it with a terminator.
  std::snprintf(info->format, sizeof info->format, "%s", reader->reader->desc()->description);
  std::snprintf(info->sampleFormat, sizeof info->sampleFormat, "%s", reader->reader->sampleFormat);
  return audio::kOk;
}

AUDIO_EXPORT int AUDIO_CALL audioGetTag(AudioReader* reader, const char* name, char* buffer,
                                        int size) {
  audio::ClearLastReason();
  if (reader == nullptr || name == nullptr || buffer == nullptr || size < 1) {
    return audio::Fail(audio::kInvalidParameter, reader == nullptr   ? "the reader is NULL"
                                                 : name == nullptr   ? "the tag name is NULL"
                                                 : buffer == nullptr ? "the buffer is NULL"
                                                                     : "the size is below 1");
  }
  // A tag matches by either its text name or its json name.
  for (int index = 0; index < audio::kTagCount; ++index) {
    if (std::strcmp(audio::kTagNames[index].text, name) != 0 &&
        std::strcmp(audio::kTagNames[index].json, name) != 0) {
      continue;
    }
    // Tags are asked of the sink's upstream, and a missing tag reads as empty.
    const char* text = reader->sink->peer()->GetTag(index);
    if (text == nullptr) text = "";
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text);
    // Returns the tag's full length; example: a 20-character tag with size 8 copies 7 characters
    // and returns 20, which tells the host the copy was cut.
    return static_cast<int>(std::strlen(text));
  }
  return audio::Fail(audio::kInvalidParameter, std::string("no tag is called \"") + name + "\"");
}

AUDIO_EXPORT int AUDIO_CALL audioReadFloat(AudioReader* reader, float* interleaved, int frames) {
  audio::ClearLastReason();
  const audio::ResultCode checked = audio::CheckRead(reader, interleaved, frames);
  if (audio::Failed(checked)) return checked;
  return audio::ReadInto(reader, interleaved, frames);
}

AUDIO_EXPORT int AUDIO_CALL audioReadShort(AudioReader* reader, short* interleaved, int frames) {
  audio::ClearLastReason();
  const audio::ResultCode checked = audio::CheckRead(reader, interleaved, frames);
  if (audio::Failed(checked)) return checked;
  // Shorts go through kept_: Fill gathers the frames, then they are converted out of the sink and
  // taken.
  const int got = audio::Fill(reader, frames);
  // Returns without converting when no frames came or a failure code came back.
  if (got <= 0) return got;
  const float* samples = reader->sink->Peek();
  const size_t count = static_cast<size_t>(got) * reader->format.channels;
  for (size_t i = 0; i < count; ++i) interleaved[i] = audio::ToShort(samples[i]);
  // Only the converted frames are taken; any extra frames stay for the next read.
  reader->sink->Take(static_cast<audio::u32>(got));
  return got;
}

AUDIO_EXPORT void AUDIO_CALL audioCloseReader(AudioReader* reader) {
  // Deleting null does nothing; the destructor releases the chain or its parts.
  delete reader;
}

}  // extern "C"
