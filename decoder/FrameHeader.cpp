/*
 * Turns the 21 bits after an MPEG audio frame's sync into FrameHeader fields, then derives bit
 * rate, sample rate, samples per frame and frame length from those fields through lookup tables.
 * UnpackFrameHeader (or ParseFrameHeader, which checks the sync first) must fill the version,
 * layer and indices before the derived values mean anything; out-of-range fields give 0. The name
 * functions map raw field values to display strings.
 */
#include "decoder/FrameHeader.h"

namespace audio {
namespace {

// kbit/s by bitrate index 0-14: MPEG-1 Layers I, II, III, then the shared
// MPEG-2 / MPEG-2.5 rows for Layer I and for Layers II and III.
constexpr i32 kBitrates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};

// Three rates per version, in the order UnpackFrameHeader offsets them: MPEG-1 at 0, MPEG-2 at 3,
// MPEG-2.5 at 6.
constexpr i32 kSampleRates[9] = {44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000};

// Rows are indexed by the raw version field (0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1) and columns by layer;
// row 1 is the reserved version, and column 0 is never reached for valid layers.
constexpr const char* kStreamTypes[4][4] = {
    {"?", "MPEG-2.5 layer I", "MPEG-2.5 layer II", "MPEG-2.5 layer III"},
    {"?", "?", "?", "?"},
    {"?", "MPEG-2 layer I", "MPEG-2 layer II", "MPEG-2 layer III"},
    {"?", "MPEG-1 layer I", "MPEG-1 layer II", "MPEG-1 layer III"},
};

}  // namespace

i32 FrameHeader::BitrateKbps() const {
  if (layer < 1 || layer > 3 || bitrateIndex < 0 || bitrateIndex > 14) return 0;
  const int row = IsMpeg1() ? layer - 1 : (layer == 1 ? 3 : 4);
  return kBitrates[row][bitrateIndex];
}

i32 FrameHeader::SampleRateHz() const {
  if (sampleRateIndex < 0 || sampleRateIndex > 8) return 0;
  return kSampleRates[sampleRateIndex];
}

i32 FrameHeader::SamplesPerFrame() const {
  if (layer == 1) return 384;
  if (layer == 3 && !IsMpeg1()) return 576;
  return 1152;
}

u32 FrameHeader::FrameBytes(u32 freeFormatBytes) const {
  if (layer < 1 || layer > 3) return 0;
  // Free format: an unknown length (0) stays 0 instead of becoming a padding-only length.
  if (bitrateIndex == 0) return freeFormatBytes == 0 ? 0 : freeFormatBytes + PaddingBytes();
  const u32 bitsPerSecond = static_cast<u32>(BitrateKbps()) * 1000;
  const u32 rate = static_cast<u32>(SampleRateHz());
  if (bitsPerSecond == 0 || rate == 0) return 0;
  // Whole slots: bit rate x samples per frame / (rate x slot bits).
  const u32 slots = static_cast<u32>(SamplesPerFrame()) / (8 * SlotBytes()) * bitsPerSecond / rate;
  return slots * SlotBytes() + PaddingBytes();
}

bool UnpackFrameHeader(u32 bits, FrameHeader* header) {
  const auto field = [bits](int shift, int width) {
    return static_cast<i32>((bits >> shift) & ((1u << width) - 1));
  };
  const i32 version = field(19, 2);
  const i32 layerField = field(17, 2);
  const i32 bitrateIndex = field(12, 4);
  const i32 rateField = field(10, 2);
  // Checked before anything is written, so a rejected header keeps its previous contents.
  if (version == 1 || layerField == 0 || bitrateIndex == 15 || rateField == 3) return false;

  FrameHeader& h = *header;
  h.version = version;
  // The field counts down: 3 is Layer I, 1 is Layer III.
  h.layer = 4 - layerField;
  // The protection bit is inverted: 0 means a CRC follows the header.
  h.crcPresent = field(16, 1) == 0;
  h.bitrateIndex = bitrateIndex;
  // Example: MPEG-2 with rate field 1 gives index 4, which is 24000 Hz.
  h.sampleRateIndex = rateField + (version == kMpeg1 ? 0 : (version == kMpeg2 ? 3 : 6));
  h.padding = field(9, 1) != 0;
  h.privateBit = field(8, 1) != 0;
  h.mode = field(6, 2);
  h.modeExtension = field(4, 2);
  h.copyright = field(3, 1) != 0;
  h.original = field(2, 1) != 0;
  h.emphasis = static_cast<u8>(field(0, 2));
  h.channels = h.mode == kSingleChannel ? 1 : 2;
  // The mode extension counts only in joint stereo; bit 2 selects mid/side, bit 1 intensity.
  h.midSide = h.mode == kJointStereo && (h.modeExtension & 2) != 0;
  h.intensity = h.mode == kJointStereo && (h.modeExtension & 1) != 0;
  return true;
}

bool ParseFrameHeader(const u8* bytes, FrameHeader* header) {
  // 0xFF plus the top three bits of the next byte are the 11 sync bits.
  if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return false;
  return UnpackFrameHeader((u32{bytes[1] & 0x1Fu} << 16) | (u32{bytes[2]} << 8) | bytes[3], header);
}

const char* MpegStreamTypeName(i32 version, i32 layer) {
  if (version < 0 || version > 3 || layer < 1 || layer > 3) return "?";
  return kStreamTypes[version][layer];
}

const char* MpegVersionName(i32 version) {
  // Any value other than 3 or 2 is named MPEG-2.5.
  return version == kMpeg1 ? "MPEG-1" : version == kMpeg2 ? "MPEG-2" : "MPEG-2.5";
}

const char* ChannelModeName(i32 mode) {
  switch (mode) {
    case kJointStereo:
      return "joint stereo";
    case kDualChannel:
      return "dual channel";
    case kSingleChannel:
      return "single channel";
    default:
      return "stereo";
  }
}

}  // namespace audio
