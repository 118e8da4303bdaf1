/*
 * Splits decoding across two threads. Start allocates a ring of SubbandFrame entries with worker
 * PCM buffers and starts Work, which decodes each frame into the next ring entry, may synthesise
 * the first workerChannels channels there, and queues the entry's index in decoded_. DecodeFrame
 * pops the indices in order, copies the worker's channels out, synthesises the rest on the
 * caller's thread and applies the frame's fill. A frame of zero samples ends both sides, and Stop
 * joins the worker before the decoder is the caller's again.
 */
#include "decoder/SplitFrameDecoder.h"

#include <cstring>
#include <new>

namespace audio {

SplitFrameDecoder::SplitFrameDecoder(MpegAudioDecoder* decoder) : decoder_(decoder) {}

SplitFrameDecoder::~SplitFrameDecoder() {
  Stop();
}

bool SplitFrameDecoder::Start(bool fill, int bufferCount, int workerChannels) {
  Stop();
  if (bufferCount < 1) return false;
  // The buffers outlive Stop and are reused by later Starts; only a missing one is allocated
  // again.
  if (!frames_) frames_.reset(new (std::nothrow) SubbandFrame[kRingFrames]);
  if (!pcm_) {
    pcm_.reset(new (std::nothrow) float[kRingFrames * SubbandFrame::kMaxChannels *
                                        MpegAudioDecoder::kMaxFrameSamples]);
  }
  if (!frames_ || !pcm_) return false;
  fill_ = fill;
  bufferCount_ = bufferCount;
  // Clamped to 0..bufferCount, so bufferCount 1 with workerChannels 2 gives 1.
  workerChannels_ =
      workerChannels < 0 ? 0 : (workerChannels > bufferCount ? bufferCount : workerChannels);
  synthesizer_.Reset();
  workerSynthesizer_.Reset();
  ended_ = false;
  decoded_.Reset(kFramesAhead);
  worker_ = platform::StartThread([this] { Work(); });
  if (!worker_.joinable()) {
    // Nothing will come: DecodeFrame gives the end at once.
    decoded_.Close();
    return false;
  }
  return true;
}

void SplitFrameDecoder::Stop() {
  if (!worker_.joinable()) return;
  decoded_.Stop();
  worker_.Join();
}

void SplitFrameDecoder::Work() {
  // Runs while the queue has room; with 17 ring entries the 18th frame reuses entry 0.
  for (int index = 0; decoded_.WaitForRoom(); index = (index + 1) % kRingFrames) {
    SubbandFrame* frame = &frames_[index];
    const i32 samples = decoder_->DecodeSubbands(frame, fill_, bufferCount_);
    // A negative result is stored as 0, which DecodeFrame reads as the end.
    frame->samples = samples > 0 ? samples : 0;
    if (samples > 0 && workerChannels_ > 0) {
      float* out[SubbandFrame::kMaxChannels] = {WorkerSamples(index, 0), WorkerSamples(index, 1)};
      workerSynthesizer_.RunChannels(*frame, out, 0, workerChannels_);
    }
    // Push fails once Stop has stopped the queue.
    if (!decoded_.Push(int{index})) return;
    if (samples <= 0) {
      decoded_.EndOfStream();
      return;
    }
  }
}

i32 SplitFrameDecoder::DecodeFrame(float* const* channels) {
  if (ended_ || !frames_) return 0;
  int index = 0;
  if (!decoded_.Pop(&index)) return 0;
  const SubbandFrame& frame = frames_[index];
  const i32 samples = frame.samples;
  if (samples > 0) {
    // The worker's channels are ready; the caller synthesises the rest.
    const int written = frame.silent ? frame.zeroChannels : frame.synthesized;
    for (int c = 0; c < workerChannels_ && c < written; ++c) {
      std::memcpy(channels[c], WorkerSamples(index, c), sizeof(float) * samples);
    }
    synthesizer_.RunChannels(frame, channels, workerChannels_, SubbandFrame::kMaxChannels);
    FrameSynthesizer::Fill(frame, channels);
  }
  // After the end every later call returns 0 without touching the queue.
  if (samples <= 0) ended_ = true;
  return samples;
}

}  // namespace audio
