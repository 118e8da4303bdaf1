// Decodes an MPEG audio bit stream (MPEG-1, MPEG-2 and MPEG-2.5; Layers I, II
// and III) into planar float samples, one frame per call.
#pragma once

#include "core/Types.h"
#include "decoder/BitReservoir.h"
#include "decoder/FrameHeader.h"
#include "decoder/Layer2AllocTable.h"
#include "decoder/Layer3SideInfo.h"
#include "decoder/SynthesisFilter.h"
#include "formats/mpeg/BitStreamInput.h"

namespace audio {

class MpegAudioDecoder {
 public:
  static constexpr int kMaxChannels = 2;
  // Samples per channel of the longest frame (Layer II, MPEG-1 Layer III).
  static constexpr int kMaxFrameSamples = 1152;

  // `input` stays owned by the caller and must outlive the decoder. The
  // decoder is ready to decode from the start of the input.
  explicit MpegAudioDecoder(BitStreamInput* input);
  virtual ~MpegAudioDecoder();
  MpegAudioDecoder(const MpegAudioDecoder&) = delete;
  MpegAudioDecoder& operator=(const MpegAudioDecoder&) = delete;

  // Rewinds the input and forgets everything learnt from the stream: the
  // stream facts below, the filter histories and the Layer III reservoir.
  // Always returns 0.
  i32 Restart();

  // Finds and decodes the next frame. Returns the samples per channel it
  // holds (384, 576 or 1152), or 0 when no further frame can be decoded (end
  // of the input, a frame cut short by it, or a frame that cannot be
  // decoded). A Layer III frame whose main data begins in bytes that were
  // never read (the first frames when the input starts in the middle of a
  // stream) would decode as noise; it is passed over for the next frame.
  //
  // `channels` is null, or `bufferCount` pointers to room for
  // kMaxFrameSamples floats each. With null nothing is written and no filter
  // state changes: the frame is only parsed, to count the stream's length,
  // and the count agrees with a decoding pass. Channels of a frame beyond
  // `bufferCount` are not synthesised nor written. With `fill` set, a frame with fewer channels
  // than maxChannels() (a mono frame in a stream that had stereo frames) copies its channels
  // cyclically into the remaining buffers, so that every buffer up to maxChannels() receives the
  // frame.
  i32 DecodeFrame(float* const* channels, bool fill, int bufferCount = kMaxChannels);

  // Facts about the stream since the last Restart: the version and layer
  // ("MPEG-1 layer III", ...) and the rate of the first frame decoded (null
  // and 0 until a frame was decoded), and the largest channel count seen.
  const char* streamType() const { return streamType_; }
  i32 sampleRate() const { return sampleRate_; }
  i32 maxChannels() const { return maxChannels_; }
  // Channels of the frame that the last successful DecodeFrame decoded.
  i32 frameChannels() const { return header_.channels; }

 private:
  bool FindSync();
  bool ParseHeader();
  void SkipToFrameEnd(u32 frameStart);
  // Layer decoders; each returns the samples per channel of the frame, 0
  // when the input ended inside it, or kSkipFrame. With `out` null they only
  // parse. Channels from `outCount` on are decoded but not synthesised.
  i32 DecodeLayer1(float* const* out, int outCount);
  i32 DecodeLayer2(float* const* out, int outCount);
  i32 DecodeLayer3(float* const* out, int outCount);
  // Selects (and builds when it changes) the Layer II allocation table for
  // the current header; returns its subband limit.
  i32 SelectAllocTable();

  // A Layer III frame whose main data begins in bytes the reservoir never
  // received (the first frames after starting in the middle of a stream):
  // decoding it would give noise, so it is passed over.
  static constexpr i32 kSkipFrame = -1;

  const char* streamType_ = nullptr;
  i32 sampleRate_ = 0;
  i32 maxChannels_ = 0;
  BitStreamInput* input_;
  FrameHeader header_;
  i32 allocTableId_ = -1;
  i32 allocTableLimit_ = 0;
  Layer2AllocTable allocTable_;
  SynthesisFilter synthesis_[kMaxChannels];
  Layer3SideInfo sideInfo_;
  BitReservoir reservoir_;
  // IMDCT overlap of the previous granule, per channel, subband and line.
  double overlap_[kMaxChannels][32][18];
};

}  // namespace audio
