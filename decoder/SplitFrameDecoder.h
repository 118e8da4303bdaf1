// Decodes an MPEG stream on two threads: a worker decodes frames up to the
// synthesis filter bank, a few frames ahead, while the caller's thread
// synthesises them. The two halves of a decode cost about the same, so two
// cores share the work; the frames come out exactly as
// MpegAudioDecoder::DecodeFrame gives them.
#pragma once

#include <memory>

#include "core/BoundedQueue.h"
#include "decoder/FrameSynthesizer.h"
#include "decoder/MpegAudioDecoder.h"
#include "decoder/SubbandFrame.h"
#include "platform/Thread.h"

namespace audio {

class SplitFrameDecoder {
 public:
  // Frames the worker may hold decoded before it waits (about 18 KB each).
  static constexpr int kFramesAhead = 16;

  // `decoder` stays owned by the caller, who must not use it while the
  // worker runs.
  explicit SplitFrameDecoder(MpegAudioDecoder* decoder);
  ~SplitFrameDecoder();
  SplitFrameDecoder(const SplitFrameDecoder&) = delete;
  SplitFrameDecoder& operator=(const SplitFrameDecoder&) = delete;

  // Starts the worker at the decoder's position, decoding as
  // DecodeFrame(..., fill, bufferCount) would. The worker also synthesises
  // the first `workerChannels` channels, which balances the threads when
  // the caller has work of its own. False when no thread or memory could be
  // had: decode directly then.
  bool Start(bool fill, int bufferCount, int workerChannels = 0);
  // Stops the worker; the decoder is the caller's again.
  void Stop();

  // The next frame, into `channels`, as the decoder's DecodeFrame with the
  // arguments given to Start would decode it: its samples per channel, or 0
  // at the end of the stream (and at every call after it).
  i32 DecodeFrame(float* const* channels);

 private:
  // Ring entries: up to kFramesAhead - 1 queued while the worker decodes
  // into one more, and the one the caller synthesises from.
  static constexpr int kRingFrames = kFramesAhead + 1;

  void Work();

  // The samples the worker synthesised for ring entry `index`, channel `c`.
  float* WorkerSamples(int index, int c) const {
    return pcm_.get() +
           (index * SubbandFrame::kMaxChannels + c) * MpegAudioDecoder::kMaxFrameSamples;
  }

  MpegAudioDecoder* decoder_;
  bool fill_ = true;
  int bufferCount_ = MpegAudioDecoder::kMaxChannels;
  int workerChannels_ = 0;
  FrameSynthesizer synthesizer_;        // the caller's channels
  FrameSynthesizer workerSynthesizer_;  // the worker's channels
  bool ended_ = false;                  // the caller has taken the end of the stream

  // The ring of frames, and the queue of the ring entries decoded, in order.
  // The worker fills the entries in turn; an entry comes round again only
  // after the caller took the one after it, so it is free by then.
  std::unique_ptr<SubbandFrame[]> frames_;
  std::unique_ptr<float[]> pcm_;
  BoundedQueue<int> decoded_{kFramesAhead};
  platform::Thread worker_;
};

}  // namespace audio
