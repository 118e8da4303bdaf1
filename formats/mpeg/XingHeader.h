// The Xing/Info header that encoders put in the first frame of an MP3 file,
// with the encoder delay and padding of LAME's extension.
#pragma once

#include "core/Types.h"
#include "platform/File.h"

namespace audio {

// Samples that a Layer III decoder outputs before the first encoded sample:
// the synthesis and hybrid filterbank delay, on top of the encoder's delay.
constexpr u32 kLayer3DecoderDelay = 529;

struct XingGap {
  // Whether a Xing or Info header with all its announced fields was found.
  bool found = false;
  // Samples of silence the encoder put before and after the audio (0 when
  // the header gives none or an implausible value).
  u32 encoderDelay = 0;
  u32 padding = 0;
  // Where the frame that holds the header begins (from the region start) and
  // its length in bytes; 0 when its length cannot be worked out.
  u32 frameOffset = 0;
  u32 frameBytes = 0;
  // The audio frames the encoder wrote after the frame that holds the header,
  // as a Xing/Info header (with its frame count) or Fraunhofer's VBRI header
  // announces them; 0 when none is announced. A VBRI header does not make
  // `found`: its frame is decoded like the others.
  u32 announcedFrames = 0;

  // The samples that are not audio: the region's reported length is the
  // decoded length less this.
  u32 Total() const { return encoderDelay + padding; }
};

// Looks for a Xing or Info header in the first frame of the `length` bytes at
// `start`. A failed read sets `*readError` as platform::ReadAt does.
XingGap ReadXingGap(platform::FileHandle file, u32 start, u32 length, int* readError = nullptr);

}  // namespace audio
