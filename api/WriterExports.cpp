// Writer handles: samples from the host's buffers written through the same
// chain as a conversion (channel broker and resampler where the options ask
// for another layout), to a temporary file that takes its name on close.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "api/Audio.h"
#include "api/ChainBuilder.h"
#include "api/FailureReason.h"
#include "api/HostOptions.h"
#include "api/HostSource.h"
#include "api/LastReason.h"
#include "api/LibraryRegistry.h"
#include "core/FileWriterSink.h"
#include "core/Quantizer.h"
#include "core/TagIndex.h"
#include "platform/PathEncoding.h"
#include "platform/TempOutput.h"
#include "platform/Thread.h"

// The host's handle. It owns the temporary target, a HostSource feeding the writer through the
// built chain, and the thread that runs the writer.
struct AudioWriter {
  std::string path;
  audio::platform::TempOutput target;
  audio::HostSource* source = nullptr;
  audio::FileWriterSink* writer = nullptr;
  // The host's quantizer option is kept here until Start resolves it into a mode.
  int quantizer = -1;
  // The writer's Run, on a thread of its own from the first samples on.
  audio::platform::Thread thread;
  // Set only once the thread has really started; Stop joins only then, and audioSetTag refuses
  // tags after it.
  bool started = false;
  // The worker writes this value and audioCloseWriter reads it only after Stop has joined the
  // thread.
  audio::ResultCode runResult = audio::kOk;

  // Stops the writer's thread and releases the chain, which closes the file.
  void Stop(bool cancel) {
    // With cancel false the stream ends normally, so the writer can finish its file. The
    // destructor and the last call in audioCloseWriter pass true.
    if (started) {
      source->End(cancel);
      thread.Join();
      started = false;
    }
    // When the writer is linked into a chain, only its Release is called, and the source goes with
    // it. When it is not linked, because Open stopped before or inside BuildChain, each is
    // released on its own.
    if (writer != nullptr && writer->peer() != nullptr) {
      writer->Release();
    } else {
      if (writer != nullptr) writer->Release();
      if (source != nullptr) source->Release();
    }
    // Nulling both makes any later Stop do nothing. This matters because audioCloseWriter calls
    // Stop(false), then Stop(true), and then the destructor calls it again.
    writer = nullptr;
    source = nullptr;
  }

  // A handle deleted without a successful close cancels its run. This covers audioAbortWriter and
  // every failed return in Open, where the unique_ptr destroys it.
  ~AudioWriter() { Stop(true); }
};

namespace audio {
namespace {

constexpr int kMaxHostChannels = 65535;

[[nodiscard]] ResultCode Open(const char* path, int rate, int channels, const AudioOptions* options,
                              AudioWriter** out) {
  if (out == nullptr) return Fail(kInvalidParameter, "the handle pointer is NULL");
  *out = nullptr;
  if (path == nullptr) return Fail(kInvalidParameter, "the path is NULL");
  if (rate <= 0 || channels <= 0 || channels > kMaxHostChannels) {
    return Fail(kInvalidParameter,
                rate <= 0 ? "the rate is not positive" : "the channel count is out of range");
  }
  HostRequest asked;
  ResultCode result = ReadHostRequest(options, path, &asked);
  if (Failed(result)) return result;
  const HostOptions& host = asked.options;
  const FileFormatDesc* writer = asked.writer.writer;
  // When the options named no writer, the registry picks one from the path's extension.
  if (writer == nullptr && Failed(LibraryRegistry().WriterAt(path, kAutoFormat, &writer))) {
    return Fail(kUnsupportedFileFormat, ExplainFailure(kUnsupportedFileFormat, "", path, nullptr));
  }
  std::string reason;

  // Held in a unique_ptr, so each early return below destroys the partial handle through its
  // destructor.
  std::unique_ptr<AudioWriter> handle(new (std::nothrow) AudioWriter);
  if (!handle) return Fail(kOutOfMemory);
  handle->path = path;
  handle->quantizer = host.quantizer;
  if (!handle->target.Create(path, &reason)) return Fail(kCantCreateFile, reason);
  WriterSettings settings;
  settings.subFormat = asked.writer.subFormat;
  // The quantizer mode is given in Start.
  result = OpenWriter(&handle->writer, writer, handle->target.tempPath().c_str(), settings);
  if (Failed(result)) return Fail(result, ExplainFailure(result, "", path, nullptr));
  SetWriterTags(handle->writer, TagWriting::kAll);
  handle->source =
      new (std::nothrow) HostSource(static_cast<u32>(channels), static_cast<u32>(rate));
  if (handle->source == nullptr) return Fail(kOutOfMemory);
  result = BuildChain(handle->source, handle->writer, host.channels, host.rate);
  if (Failed(result)) return Fail(result, ExplainFailure(result, "", path, nullptr));
  *out = handle.release();
  return kOk;
}

// Starts the writer's Run on its thread: the header goes out with the tags
// set so far.
[[nodiscard]] ResultCode Start(AudioWriter* handle, bool shorts) {
  // Every Write calls Start, so only the first call launches the thread.
  if (handle->started) return kOk;
  // A null source means the handle has already been stopped.
  if (handle->source == nullptr) return kInvalidSequence;
  handle->source->SetShortsFirst(shorts);
  // The mode a writer without its own gets is the library's current one when
  // its samples start.
  handle->writer->SetQuantizerMode(ResolveQuantizerMode(handle->quantizer));
  // The calling thread's path mode is read here and set again inside the worker for as long as Run
  // lasts.
  const bool utf8 = platform::PathsAreUtf8();
  handle->thread = platform::StartThread([handle, utf8] {
    std::unique_ptr<platform::ScopedUtf8Paths> paths;
    if (utf8) paths = std::make_unique<platform::ScopedUtf8Paths>();
    handle->runResult = handle->writer->Run();
    handle->source->Stopped(handle->runResult);
  });
  // A thread that is not joinable never started. It counts as out of memory, and started stays
  // false so Stop will not join it.
  if (!handle->thread.joinable()) return kOutOfMemory;
  handle->started = true;
  return kOk;
}

int Write(AudioWriter* handle, const float* floats, const short* shorts, int frames) {
  // Floats take precedence; each exported caller passes exactly one of the two buffers.
  const void* buffer = floats != nullptr ? static_cast<const void*>(floats) : shorts;
  if (handle == nullptr || buffer == nullptr || frames < 0) {
    return Fail(kInvalidParameter, handle == nullptr   ? "the writer is NULL"
                                   : buffer == nullptr ? "the buffer is NULL"
                                                       : "the frame count is negative");
  }
  // Zero frames does not start the thread, so tags can still be set before the header goes out.
  if (frames == 0) return 0;
  ResultCode result = Start(handle, shorts != nullptr);
  if (Succeeded(result)) result = handle->source->Hand(floats, shorts, static_cast<u32>(frames));
  if (Failed(result)) return Fail(result, ExplainFailure(result, "", handle->path, nullptr));
  return frames;
}

}  // namespace
}  // namespace audio

extern "C" {

AUDIO_EXPORT int AUDIO_CALL audioOpenWriter(const char* path, int rate, int channels,
                                            const AudioOptions* options, AudioWriter** writer) {
  audio::ClearLastReason();
  const audio::platform::ScopedUtf8Paths utf8;
  return audio::Open(path, rate, channels, options, writer);
}

AUDIO_EXPORT int AUDIO_CALL audioSetTag(AudioWriter* writer, const char* name, const char* value) {
  audio::ClearLastReason();
  if (writer == nullptr || name == nullptr || value == nullptr) {
    return audio::Fail(audio::kInvalidParameter, writer == nullptr ? "the writer is NULL"
                                                 : name == nullptr ? "the tag name is NULL"
                                                                   : "the value is NULL");
  }
  // A name matches either the tag's text form or its json form.
  for (int index = 0; index < audio::kTagCount; ++index) {
    if (std::strcmp(audio::kTagNames[index].text, name) != 0 &&
        std::strcmp(audio::kTagNames[index].json, name) != 0) {
      continue;
    }
    // Once started, the header is already on its way; a null source means the handle was stopped.
    if (writer->started || writer->source == nullptr) {
      return audio::Fail(audio::kInvalidSequence, "tags are set before the first samples");
    }
    writer->source->SetTag(index, value, -1);
    return audio::kOk;
  }
  return audio::Fail(audio::kInvalidParameter, std::string("no tag is called \"") + name + "\"");
}

AUDIO_EXPORT int AUDIO_CALL audioWriteFloat(AudioWriter* writer, const float* interleaved,
                                            int frames) {
  audio::ClearLastReason();
  const audio::platform::ScopedUtf8Paths utf8;
  return audio::Write(writer, interleaved, nullptr, frames);
}

AUDIO_EXPORT int AUDIO_CALL audioWriteShort(AudioWriter* writer, const short* interleaved,
                                            int frames) {
  audio::ClearLastReason();
  const audio::platform::ScopedUtf8Paths utf8;
  return audio::Write(writer, nullptr, interleaved, frames);
}

AUDIO_EXPORT int AUDIO_CALL audioCloseWriter(AudioWriter* writer) {
  audio::ClearLastReason();
  if (writer == nullptr) return audio::Fail(audio::kInvalidParameter, "the writer is NULL");
  const audio::platform::ScopedUtf8Paths utf8;
  // Owned from here on, so the handle is deleted on every return below.
  std::unique_ptr<AudioWriter> handle(writer);
  // A file without samples still gets its header.
  audio::ResultCode result = audio::Start(handle.get(), false);
  if (audio::Succeeded(result)) {
    handle->Stop(false);
    result = handle->runResult;
  }
  // After a successful Stop(false) this call does nothing; after a failed Start it cancels and
  // releases the chain.
  handle->Stop(true);
  std::string reason;
  if (audio::Succeeded(result)) {
    // The temporary file takes the real path only when the run succeeded, and a failed Commit is
    // reported as kCantCreateFile.
    if (!handle->target.Commit(true, &reason)) return audio::Fail(audio::kCantCreateFile, reason);
    return result;
  }
  handle->target.Discard();
  return audio::Fail(result, audio::ExplainFailure(result, "", handle->path, nullptr));
}

AUDIO_EXPORT void AUDIO_CALL audioAbortWriter(AudioWriter* writer) {
  if (writer == nullptr) return;
  const audio::platform::ScopedUtf8Paths utf8;
  delete writer;  // stops the writer, and the temporary file goes
}

}  // extern "C"
