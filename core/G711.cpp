/*
 * Converts between G.711 mu-law or A-law codes and 16-bit linear values. Expansion reads tables
 * built at compile time, and compression finds a segment and keeps four mantissa bits. The block
 * functions connect these to the planar floats of the pipeline: decoding scales the expanded
 * values to floats, and encoding lets the Quantizer produce 16-bit integers, which are then
 * compressed in interleaved order.
 */
#include "core/G711.h"

#include <array>

namespace audio {
namespace {

// G.711 expansions to 16-bit linear values, built from the codes' bit fields.
constexpr std::array<i16, 256> MakeMuLawTable() {
  std::array<i16, 256> table{};
  for (int code = 0; code < 256; ++code) {
    const int u = ~code & 0xFF;
    const int t = ((u & 0x0F) * 8 + 132) << ((u & 0x70) >> 4);
    table[code] = static_cast<i16>((u & 0x80) ? 132 - t : t - 132);
  }
  return table;
}

constexpr std::array<i16, 256> MakeALawTable() {
  std::array<i16, 256> table{};
  for (int code = 0; code < 256; ++code) {
    const int a = code ^ 0x55;
    const int t = (a & 0x0F) * 16;
    const int segment = (a & 0x70) >> 4;
    int magnitude = t + 8;
    if (segment == 1) magnitude = t + 0x108;
    if (segment >= 2) magnitude = (t + 0x108) << (segment - 1);
    table[code] = static_cast<i16>((a & 0x80) ? magnitude : -magnitude);
  }
  return table;
}

// constexpr, so expanding a code is one table read with no start-up work.
constexpr std::array<i16, 256> kMuLawTable = MakeMuLawTable();
constexpr std::array<i16, 256> kALawTable = MakeALawTable();

constexpr int kSegmentEnds[8] = {0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF, 0x3FFF, 0x7FFF};

// The first segment whose end is at least v, or 8 beyond the last.
int FindSegment(int v) {
  int i = 0;
  while (i < 8 && v > kSegmentEnds[i]) ++i;
  return i;
}

// Values beyond 16 bits compress like the 16-bit extremes; limiting first
// keeps the sign and bias arithmetic away from integer overflow.
int Limit16(int value) {
  return value < -32768 ? -32768 : (value > 32767 ? 32767 : value);
}

// The single-precision 1/32767.5 of the 16-bit reading mapping.
constexpr float k16BitScale = 3.0518044e-05f;

template <typename Expand>
void Decode(float** dst, const u8* src, u32 frames, int channels, Expand expand) {
  for (u32 f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      // Example: a code that expands to -32768 gives -32767.5 / 32767.5 = -1, and one that expands
      // to 32767 gives exactly 1.
      dst[c][f] = static_cast<float>((expand(*src++) + 0.5) * k16BitScale);
    }
  }
}

template <typename Compress>
void Encode(u8* dst, float** src, u32 frames, int channels, Quantizer* q, Compress compress) {
  // The quantizer reports each 16-bit value with its interleaved index, and the lambda compresses
  // it into that byte.
  QuantizeInterleaved(q, src, frames, channels, 16,
                      [dst, compress](u32 i, i32 v) { dst[i] = compress(v); });
}

}  // namespace

i16 ExpandMuLaw(u8 code) {
  return kMuLawTable[code];
}

i16 ExpandALaw(u8 code) {
  return kALawTable[code];
}

u8 CompressMuLaw(int value) {
  const int p = Limit16(value);
  int mask = 0xFF;
  int m = p;
  if (p < 0) {
    m = -1 - p;
    mask = 0x7F;
  }
  m += 132;  // the G.711 bias at 16-bit scale
  const int s = FindSegment(m);
  // Example: 0 biases to 132, in segment 0, and gives mantissa (132 >> 3) & 0x0F = 0. 32767 biases
  // to 32899, past the last segment end, so it takes this fixed code.
  if (s == 8) return static_cast<u8>(0x7F ^ mask);
  return static_cast<u8>(((s << 4) | ((m >> (s + 3)) & 0x0F)) ^ mask);
}

u8 CompressALaw(int value) {
  const int p = Limit16(value);
  int mask = 0xD5;
  int m = p;
  if (p < 0) {
    // Negative values are offset by 8 and floored at 0, so -1 to -8 compress like the smallest
    // magnitude.
    m = -p - 8;
    if (m < 0) m = 0;
    mask = 0x55;
  }
  const int s = FindSegment(m);
  if (s == 8) return static_cast<u8>(0x7F ^ mask);
  // Segments 0 and 1 both shift by 4. Example: m = 300 lies in segment 1, and 300 >> 4 = 18 keeps
  // mantissa 2.
  const int q = m >> (s < 2 ? 4 : s + 3);
  return static_cast<u8>(((s << 4) | (q & 0x0F)) ^ mask);
}

void DecodeMuLaw(float** dst, const u8* src, u32 frames, int channels) {
  Decode(dst, src, frames, channels, ExpandMuLaw);
}

void DecodeALaw(float** dst, const u8* src, u32 frames, int channels) {
  Decode(dst, src, frames, channels, ExpandALaw);
}

void EncodeMuLaw(u8* dst, float** src, u32 frames, int channels, Quantizer* q) {
  Encode(dst, src, frames, channels, q, CompressMuLaw);
}

void EncodeALaw(u8* dst, float** src, u32 frames, int channels, Quantizer* q) {
  Encode(dst, src, frames, channels, q, CompressALaw);
}

}  // namespace audio
