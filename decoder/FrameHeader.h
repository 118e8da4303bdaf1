// The 32-bit header that starts every MPEG audio frame, and the facts that
// follow from it.
#pragma once

#include "core/Types.h"

namespace audio {

enum MpegVersion : i32 { kMpeg25 = 0, kMpeg2 = 2, kMpeg1 = 3 };
enum ChannelMode : i32 { kStereo = 0, kJointStereo = 1, kDualChannel = 2, kSingleChannel = 3 };

struct FrameHeader {
  i32 version = kMpeg1;
  i32 layer = -1;        // 1, 2 or 3
  i32 bitrateIndex = 0;  // 0 is free format
  // 0-2 MPEG-1 (44100, 48000, 32000), 3-5 MPEG-2, 6-8 MPEG-2.5.
  i32 sampleRateIndex = 0;
  i32 mode = kStereo;
  i32 modeExtension = 0;
  bool crcPresent = false;
  bool padding = false;
  bool privateBit = false;
  bool copyright = false;
  bool original = false;
  u8 emphasis = 0;
  i32 channels = 2;
  bool midSide = false;  // Layer III joint stereo
  bool intensity = false;
  // Layers I and II: subbands below the bound carry separate channels.
  i32 jointBound = 32;
  i32 subbandLimit = 32;

  bool IsMpeg1() const { return version == kMpeg1; }
  i32 BitrateKbps() const;
  i32 SampleRateHz() const;
  // Samples per channel that a frame of this header decodes to.
  i32 SamplesPerFrame() const;
  // A frame is made of slots: 4 bytes in Layer I, 1 byte in Layers II and
  // III. The padding bit adds one slot.
  u32 SlotBytes() const { return layer == 1 ? 4 : 1; }
  u32 PaddingBytes() const { return padding ? SlotBytes() : 0; }
  // The frame's length in bytes, padding included. A free-format frame
  // (bit-rate index 0) does not carry its length: `freeFormatBytes` is its
  // length without padding as the stream showed it, and 0 (not known yet)
  // gives 0.
  u32 FrameBytes(u32 freeFormatBytes = 0) const;
};

// Fills the fields that the 21 bits after the 11 sync bits give (`bits`
// holds them right-aligned, first bit highest). False when a field holds a
// reserved value (version 1, layer field 0, bitrate index 15, sample-rate
// field 3); the header is then left unchanged.
bool UnpackFrameHeader(u32 bits, FrameHeader* header);

// Reads the 4 header bytes at `bytes`: false without the 11 sync bits or
// with a reserved field (the header is then left unchanged).
bool ParseFrameHeader(const u8* bytes, FrameHeader* header);

// "MPEG-1 layer III" and the like; "?" for combinations no header yields.
const char* MpegStreamTypeName(i32 version, i32 layer);

// "MPEG-1", "MPEG-2" or "MPEG-2.5".
const char* MpegVersionName(i32 version);

// "stereo", "joint stereo", "dual channel" or "single channel".
const char* ChannelModeName(i32 mode);

}  // namespace audio
