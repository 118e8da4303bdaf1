// What a reader of framed, compressed audio (MPEG) knows of its stream
// beyond the samples it delivers, for tools that describe the file.
#pragma once

#include "core/Types.h"

namespace audio {

struct FramedStreamInfo {
  // A multiplexed stream: nothing below is known.
  bool systemStream = false;
  // Frame headers were found in the audio region; the fields below hold
  // only then.
  bool framesFound = false;
  // Of the first frame: "MPEG-1", the layer (1-3) and "joint stereo" or the
  // like.
  const char* version = "";
  i32 layer = 0;
  const char* mode = "";
  // The first frame is free format: its frames carry no length, and the
  // counts below are 0.
  bool freeFormat = false;
  // The frames of the stream (as their headers follow each other): their
  // number, bytes, samples per channel and the lowest and highest bit rate.
  u32 audioFrames = 0;
  u64 audioBytes = 0;
  u64 audioSamples = 0;
  i32 sampleRate = 0;
  i32 lowestKbps = 0;
  i32 highestKbps = 0;
  // The header in the first frame that counts the frames: "Xing" or "Info",
  // empty when there is none; the frame and byte counts it gives (-1 when it
  // gives none), and the encoder's delay and padding.
  const char* gapHeaderKind = "";
  i64 gapHeaderFrames = -1;
  i64 gapHeaderBytes = -1;
  u32 encoderDelay = 0;
  u32 padding = 0;
};

}  // namespace audio
