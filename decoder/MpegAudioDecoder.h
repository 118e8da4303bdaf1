// Decodes an MPEG audio bit stream (MPEG-1, MPEG-2 and MPEG-2.5; Layers I, II
// and III) into planar float samples, one frame per call.
#pragma once

#include "core/Types.h"
#include "decoder/BitStreamInput.h"
#include "decoder/FrameDataInput.h"
#include "decoder/FrameHeader.h"
#include "decoder/FrameSync.h"
#include "decoder/FrameSynthesizer.h"
#include "decoder/Layer2Decoder.h"
#include "decoder/Layer3Decoder.h"
#include "decoder/LayerDecoding.h"
#include "decoder/SubbandFrame.h"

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
  // holds (384, 576 or 1152), or 0 at the end of the stream (the end of the
  // input, or a last frame cut short by it).
  //
  // The stream starts at the first frame whose successor's header follows
  // where its length says (or that ends exactly with the input); junk before
  // it is passed over. When a frame is not where the previous one ends, the
  // decoder goes on at the next such confirmed frame, and the frames lost in
  // between come out as silence of their nominal length (counted from the
  // bytes passed over), so that what follows keeps its place in time. A
  // frame that cannot be decoded (fields that need more bits than the frame
  // holds, invalid Layer III side information, main data lost to damage) is
  // silence of its length too. At the start of the input, Layer III frames
  // whose main data begins before the first byte read would decode as noise:
  // they are passed over, as the standard's reference decoder does, or are
  // silence of their length with SetKeepLeadingFrames.
  //
  // `channels` is null, or `bufferCount` pointers to room for
  // kMaxFrameSamples floats each. With null nothing is written and no filter
  // state changes: the frame is only parsed, to count the stream's length,
  // and the count agrees with a decoding pass. Channels of a frame beyond
  // `bufferCount` are not synthesised nor written. With `fill` set, a frame with fewer channels
  // than buffers (a mono frame in a stream with stereo frames, before or after them) copies its
  // channels cyclically into the remaining buffers, so that every buffer receives the frame.
  i32 DecodeFrame(float* const* channels, bool fill, int bufferCount = kMaxChannels);

  // DecodeFrame up to the synthesis filter bank: the frame's subband samples
  // (or its silence) go into `frame`, to be turned into PCM by a
  // FrameSynthesizer, frame after frame in stream order, on any thread.
  // Gives the same samples as DecodeFrame with the same `fill` and
  // `bufferCount`; a null `frame` only parses, as a null `channels` does.
  i32 DecodeSubbands(SubbandFrame* frame, bool fill, int bufferCount = kMaxChannels);

  // The frames the stream says it holds (a Xing/Info or VBRI header: the
  // audio frames, and the header's own frame when it is decoded too), for a
  // decoder that has just made a whole pass over the stream. The frames that
  // damage destroyed are then that count less the frames found, shared over
  // the gaps by the bytes each lost, rather than each gap's estimate from its
  // bytes (which the varying frame lengths of a VBR stream make uncertain).
  // It holds for the passes after this call (a Restart keeps it); 0, or a
  // count that does not fit what the pass found, leaves the estimates.
  // Gives how many samples per channel the passes after it yield more (or,
  // negative, fewer) than the pass just made.
  i64 SetAnnouncedFrames(u64 frames);

  // With `keep` set, the Layer III frames at the start whose main data lies
  // before the input's first byte come out as silence of their length, so
  // that the frames after them keep their place in time, as players have
  // them; without, they are passed over. Holds until changed; a Restart keeps it.
  void SetKeepLeadingFrames(bool keep) { keepLeadingFrames_ = keep; }

  // With `mix` set, a stereo frame comes out as one channel, the mean of its
  // two, mixed before the synthesis filter bank: the filter bank is linear,
  // so one synthesis gives what two and a mean would, at half the cost.
  // Mono frames come out as they are. Only the first buffer is written.
  void SetMixToMono(bool mix) { mixToMono_ = mix; }
  bool mixToMono() const { return mixToMono_; }

  // Facts about the stream since the last Restart: the version and layer
  // ("MPEG-1 layer III", ...) and the rate of the first frame decoded (null
  // and 0 until a frame was decoded), and the largest channel count seen.
  const char* streamType() const { return streamType_; }
  i32 sampleRate() const { return sampleRate_; }
  i32 maxChannels() const { return maxChannels_; }
  // Channels of the frame that the last successful DecodeFrame decoded.
  i32 frameChannels() const { return header_.channels; }
  // Where the last frame read from the input starts (byte offset from the
  // first byte after Restart) and its length in bytes.
  u64 frameOffset() const { return frame_.offset; }
  u32 frameBytes() const { return frame_.frameBytes; }

 private:
  // Completes the header of the frame about to be decoded: subband limit,
  // joint-stereo bound and the Layer II allocation table.
  void PrepareHeader();
  // How many frames the bytes passed over before the current frame held.
  u64 LostFrames() const;
  // The silent frames for the gap before the current frame: as planned by
  // SetAnnouncedFrames, or else LostFrames, which the pass records.
  u64 GapFrames();
  // Forgets the filter histories, as after a gap in the stream.
  void ClearFilters();
  // Counts a frame of `samples` handed out in `frame` (null when parsing).
  i32 HandOut(SubbandFrame* frame, i32 samples);
  // Fades in the first slots of a frame that starts afresh after a gap.
  static void FadeIn(SubbandFrame* frame, i32 samples);
  // Hands out `samples` zeros for the buffers a frame would fill.
  i32 Silence(SubbandFrame* frame, int outCount, bool fill, i32 samples);
  // The channels of the current frame computed and synthesised for
  // `outCount` buffers.
  ChannelPlan PlanChannels(int outCount) const;

  bool mixToMono_ = false;
  bool keepLeadingFrames_ = false;
  const char* streamType_ = nullptr;
  i32 sampleRate_ = 0;
  i32 maxChannels_ = 0;
  FrameSync sync_;
  SyncedFrame frame_;
  // The layer decoders read the current frame from here.
  FrameDataInput frameData_;
  FrameDataInput* input_ = &frameData_;
  FrameHeader header_;
  // The frame in frame_ waits behind silence for the frames lost before it.
  bool framePending_ = false;
  u64 silentFramesLeft_ = 0;
  i32 silentSamples_ = 0;
  u64 framesOut_ = 0;  // frames returned since Restart, silent ones included
  // The gaps of the pass since Restart, in order, and the silent frames
  // that each of the later passes gives them instead of the estimate.
  struct Gap {
    u64 frameIndex;  // framesSeen_ of the frame after the gap
    u64 skippedBytes;
    u64 estimate;  // frames that the bytes' length gave
    u64 planned;   // frames given to the gap by the stream's own count
    i32 frameSamples;
  };
  static constexpr int kMaxGaps = 64;
  Gap gaps_[kMaxGaps];
  int gapCount_ = 0;
  bool gapsOverflowed_ = false;
  // gaps_ holds the planned counts for the passes after SetAnnouncedFrames.
  bool gapsPlanned_ = false;
  // Frames read since Restart and their recent mean length, for the length
  // of what damage destroyed.
  u64 framesSeen_ = 0;
  double recentFrameBytes_ = 0.0;
  i32 firstBitrateIndex_ = 0;
  bool constantBitrate_ = true;
  Layer2Decoder layer2_;
  // DecodeFrame's own synthesis, and the frame it passes through.
  FrameSynthesizer synthesizer_;
  SubbandFrame decoded_;
  // The next frame handed out tells the synthesis filters to start afresh.
  bool resetPending_ = true;
  // The next decoded frame follows a gap or damage: it fades in.
  bool fadePending_ = false;
  Layer3Decoder layer3_;
};

}  // namespace audio
