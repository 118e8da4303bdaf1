#include "decoder/SplitFrameDecoder.h"

#include <cstring>
#include <new>

#include "platform/ThreadEntry.h"

namespace audio {

SplitFrameDecoder::SplitFrameDecoder(MpegAudioDecoder* decoder) : decoder_(decoder) {}

SplitFrameDecoder::~SplitFrameDecoder() {
  Stop();
}

bool SplitFrameDecoder::Start(bool fill, int bufferCount, int workerChannels) {
  Stop();
  if (bufferCount < 1) return false;
  if (!frames_) frames_.reset(new (std::nothrow) SubbandFrame[kFramesAhead]);
  if (!pcm_) {
    pcm_.reset(new (std::nothrow) float[kFramesAhead * SubbandFrame::kMaxChannels *
                                        MpegAudioDecoder::kMaxFrameSamples]);
  }
  if (!frames_ || !pcm_) return false;
  fill_ = fill;
  bufferCount_ = bufferCount;
  workerChannels_ =
      workerChannels < 0 ? 0 : (workerChannels > bufferCount ? bufferCount : workerChannels);
  synthesizer_.Reset();
  workerSynthesizer_.Reset();
  ended_ = false;
  head_ = 0;
  count_ = 0;
  stopping_ = false;
  finished_ = false;
  workerWaiting_ = false;
  callerWaiting_ = false;
  try {
    worker_ = std::thread(&SplitFrameDecoder::RunWorker, this);
  } catch (...) {
    return false;
  }
  return true;
}

void SplitFrameDecoder::Stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  workerWake_.notify_one();
  worker_.join();
}

AUDIO_THREAD_ENTRY void SplitFrameDecoder::RunWorker(SplitFrameDecoder* self) {
  self->Work();
}

void SplitFrameDecoder::Work() {
  for (;;) {
    SubbandFrame* frame = nullptr;
    int index = 0;
    {
      std::unique_lock<std::mutex> guard(lock_);
      if (count_ == kFramesAhead) {
        // Resumes once half the ring is free, so that the threads trade
        // frames in batches rather than waking each other for every one.
        workerWaiting_ = true;
        workerWake_.wait(guard, [this] { return stopping_ || count_ <= kFramesAhead / 2; });
        workerWaiting_ = false;
      }
      if (stopping_) return;
      index = (head_ + count_) % kFramesAhead;
      frame = &frames_[index];
    }
    const i32 samples = decoder_->DecodeSubbands(frame, fill_, bufferCount_);
    frame->samples = samples > 0 ? samples : 0;
    if (samples > 0 && workerChannels_ > 0) {
      float* out[SubbandFrame::kMaxChannels] = {WorkerSamples(index, 0), WorkerSamples(index, 1)};
      workerSynthesizer_.RunChannels(*frame, out, 0, workerChannels_);
    }
    std::lock_guard<std::mutex> guard(lock_);
    ++count_;
    if (callerWaiting_ && (count_ >= kFramesAhead / 2 || samples <= 0)) callerWake_.notify_one();
    if (samples <= 0) {
      finished_ = true;
      return;
    }
  }
}

i32 SplitFrameDecoder::DecodeFrame(float* const* channels) {
  if (ended_ || !frames_) return 0;
  SubbandFrame* frame = nullptr;
  {
    std::unique_lock<std::mutex> guard(lock_);
    if (count_ == 0) {
      // Likewise waits for half a ring (or the end), not for every frame.
      callerWaiting_ = true;
      callerWake_.wait(
          guard, [this] { return count_ >= kFramesAhead / 2 || finished_ || !worker_.joinable(); });
      callerWaiting_ = false;
      if (count_ == 0) return 0;
    }
    frame = &frames_[head_];
  }
  const i32 samples = frame->samples;
  if (samples > 0) {
    // The worker's channels are ready; the caller synthesises the rest.
    const int written = frame->silent ? frame->zeroChannels : frame->synthesized;
    for (int c = 0; c < workerChannels_ && c < written; ++c) {
      std::memcpy(channels[c], WorkerSamples(head_, c), sizeof(float) * samples);
    }
    synthesizer_.RunChannels(*frame, channels, workerChannels_, SubbandFrame::kMaxChannels);
    FrameSynthesizer::Fill(*frame, channels);
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    head_ = (head_ + 1) % kFramesAhead;
    --count_;
    if (workerWaiting_ && count_ <= kFramesAhead / 2) workerWake_.notify_one();
  }
  if (samples <= 0) ended_ = true;
  return samples;
}

}  // namespace audio
