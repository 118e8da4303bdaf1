/*
 * Tests the G.711 mu-law and A-law helpers at three levels. First come the single-sample Expand
 * and Compress functions, checked on chosen values, on every one of the 256 codes and across the
 * whole 16-bit input range. Then the planar Decode functions, which spread interleaved codes into
 * per-channel float planes. Last, the Encode functions, which walk the planes frame by frame, pass
 * each sample through a Quantizer and compress what it returns. RecordingQuantizer lets the encode
 * test see the order and arguments of those calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/G711.h"
#include "core/Quantizer.h"

namespace audio {
namespace {

TEST(G711Test, ExpansionValues) {
  struct Case {
    i16 (*expand)(u8);
    u8 code;
    i16 value;
  };
  const Case cases[] = {
      {ExpandMuLaw, 0x00, -32124}, {ExpandMuLaw, 0x80, 32124}, {ExpandMuLaw, 0xFF, 0},
      {ExpandMuLaw, 0x7F, 0},      {ExpandMuLaw, 0xFE, 8},     {ExpandMuLaw, 0x7E, -8},
      {ExpandMuLaw, 0xCE, 988},    {ExpandALaw, 0x55, -8},     {ExpandALaw, 0xD5, 8},
      {ExpandALaw, 0x2A, -32256},  {ExpandALaw, 0xAA, 32256},  {ExpandALaw, 0xD4, 24},
  };
  // int{c.code} makes a failure print the code as a number rather than as a character.
  for (const Case& c : cases) EXPECT_EQ(c.expand(c.code), c.value) << int{c.code};
}

TEST(G711Test, CompressionValues) {
  struct Case {
    const char* law;
    u8 (*compress)(int);
    i16 (*expand)(u8);
    int value;
    int code;      // -1: not checked
    int expanded;  // the value the code stands for
  };
  // Where code is -1 only the expanded level is checked, so 1000 must land on the level 988 and
  // 300 on 308, whichever code that is. The A-law rows show it has no zero level: 0 through 15 all
  // give 8, 16 gives 24, and -23 still gives -8 while -24 gives -24.
  const Case cases[] = {
      {"mu", CompressMuLaw, ExpandMuLaw, 0, 0xFF, 0},
      {"mu", CompressMuLaw, ExpandMuLaw, 1000, -1, 988},
      {"mu", CompressMuLaw, ExpandMuLaw, -1000, -1, -988},
      {"mu", CompressMuLaw, ExpandMuLaw, 300, -1, 308},
      // Where the lowest levels meet.
      {"mu", CompressMuLaw, ExpandMuLaw, 3, 0xFF, 0},
      {"mu", CompressMuLaw, ExpandMuLaw, 4, 0xFE, 8},
      {"mu", CompressMuLaw, ExpandMuLaw, -4, 0x7F, 0},
      {"mu", CompressMuLaw, ExpandMuLaw, -5, 0x7E, -8},
      {"mu", CompressMuLaw, ExpandMuLaw, 32767, 0x80, 32124},
      {"mu", CompressMuLaw, ExpandMuLaw, -32768, 0x00, -32124},
      // Beyond 16 bits like the extremes.
      {"mu", CompressMuLaw, ExpandMuLaw, 1 << 30, 0x80, 32124},
      {"mu", CompressMuLaw, ExpandMuLaw, -(1 << 30), 0x00, -32124},
      {"A", CompressALaw, ExpandALaw, 0, 0xD5, 8},
      {"A", CompressALaw, ExpandALaw, -1, 0x55, -8},
      {"A", CompressALaw, ExpandALaw, -8, 0x55, -8},
      {"A", CompressALaw, ExpandALaw, 15, 0xD5, 8},
      {"A", CompressALaw, ExpandALaw, 16, 0xD4, 24},
      {"A", CompressALaw, ExpandALaw, -23, 0x55, -8},
      {"A", CompressALaw, ExpandALaw, -24, 0x54, -24},
      {"A", CompressALaw, ExpandALaw, 32767, 0xAA, 32256},
      {"A", CompressALaw, ExpandALaw, -32768, 0x2A, -32256},
      {"A", CompressALaw, ExpandALaw, 1 << 30, 0xAA, 32256},
      {"A", CompressALaw, ExpandALaw, -(1 << 30), 0x2A, -32256},
  };
  for (const Case& c : cases) {
    const u8 code = c.compress(c.value);
    // A negative code in the table means only the round trip to a level is compared.
    if (c.code >= 0) {
      EXPECT_EQ(code, c.code) << c.law << "-law " << c.value;
    }
    EXPECT_EQ(c.expand(code), c.expanded) << c.law << "-law " << c.value;
  }
}

TEST(G711Test, EveryCodeSurvivesARoundTrip) {
  for (int code = 0; code < 256; ++code) {
    const u8 c = static_cast<u8>(code);
    // 0x7F is mu-law's negative zero, which comes back as positive zero.
    EXPECT_EQ(CompressMuLaw(ExpandMuLaw(c)), code == 0x7F ? 0xFF : code) << code;
    EXPECT_EQ(CompressALaw(ExpandALaw(c)), code) << code;
  }
}

TEST(G711Test, CompressionIsMonotonicAndClose) {
  // Rising values never give a lower level, and a level is never further
  // from its value than the widest step of the top segment.
  for (int law = 0; law < 2; ++law) {
    auto compress = law == 0 ? CompressMuLaw : CompressALaw;
    auto expand = law == 0 ? ExpandMuLaw : ExpandALaw;
    // Seeding previous with the level of the lowest input makes the first comparison trivially
    // true.
    int previous = expand(compress(-32768));
    for (int v = -32768; v <= 32767; ++v) {
      const int level = expand(compress(v));
      ASSERT_GE(level, previous) << "law " << law << ", value " << v;
      ASSERT_LE(std::abs(level - v), 1024) << "law " << law << ", value " << v;
      previous = level;
    }
  }
}

// The codes are interleaved by frame, so even indices go to the left plane and odd ones to the
// right.
TEST(G711Test, DecodeDeinterleavesAndScales) {
  const u8 codes[] = {0x80, 0x00, 0xFF, 0xD5, 0xAA, 0x2A};  // 3 frames, 2 channels
  float left[3];
  float right[3];
  float* planes[] = {left, right};

  DecodeMuLaw(planes, codes, 3, 2);
  // Each output is (level + 0.5) times the scale. Level 32124 gives about 0.98036, and the exact
  // float is compared.
  EXPECT_EQ(left[0], static_cast<float>((32124 + 0.5) * 3.0518044e-05f));
  EXPECT_NEAR(left[0], 0.98036, 1e-4);
  EXPECT_EQ(right[0], static_cast<float>((-32124 + 0.5) * 3.0518044e-05f));
  // Code 0xFF has level 0 but decodes to half a scale step above zero because of the +0.5 offset.
  EXPECT_EQ(left[1], static_cast<float>(0.5 * 3.0518044e-05f));
  for (int i = 0; i < 6; ++i) {
    // Sample i belongs to channel i % 2 and frame i / 2.
    const float* plane = planes[i % 2];
    EXPECT_EQ(plane[i / 2], static_cast<float>((ExpandMuLaw(codes[i]) + 0.5) * 3.0518044e-05f));
  }

  // A-law decoding overwrites the same planes, so every value is checked again.
  DecodeALaw(planes, codes, 3, 2);
  for (int i = 0; i < 6; ++i) {
    const float* plane = planes[i % 2];
    EXPECT_EQ(plane[i / 2], static_cast<float>((ExpandALaw(codes[i]) + 0.5) * 3.0518044e-05f));
  }
}

// Records what the encoders ask for and answers with a distinct value per
// call, so that a code shows which call produced it.
class RecordingQuantizer : public Quantizer {
 public:
  // One record per Quantize call, holding the arguments the encoder passed.
  struct Call {
    int channel;
    float x;
    int bits;
  };
  void Reset() override { calls.clear(); }
  i32 Quantize(int channel, float x, int bits) override {
    calls.push_back({channel, x, bits});
    // The value returned depends only on how many calls came before, so each code can be traced to
    // one call.
    return ValueOfCall(static_cast<int>(calls.size()) - 1);
  }
  // Call 0 gives -30000 and call 5 gives -5000, all within 16 bits.
  static i32 ValueOfCall(int n) { return -30000 + 5000 * n; }

  std::vector<Call> calls;
};

TEST(G711Test, EncodeQuantizesInterleavedChannels) {
  float left[] = {0.1f, 0.2f, 0.3f};
  float right[] = {-0.1f, -0.2f, -0.3f};
  float* planes[] = {left, right};

  struct Case {
    const char* law;
    void (*encode)(u8*, float**, u32, int, Quantizer*);
    u8 (*compress)(int);
  };
  const Case cases[] = {{"mu", EncodeMuLaw, CompressMuLaw}, {"A", EncodeALaw, CompressALaw}};
  for (const Case& c : cases) {
    RecordingQuantizer q;
    // The seventh byte is a sentinel; only frames × channels = 6 bytes may change.
    u8 codes[7] = {0, 0, 0, 0, 0, 0, 0x5A};
    c.encode(codes, planes, 3, 2, &q);
    ASSERT_EQ(q.calls.size(), 6u) << c.law;
    for (int i = 0; i < 6; ++i) {
      // Within each frame every channel is quantized in turn, so call i is channel i % 2 at frame
      // i / 2.
      EXPECT_EQ(q.calls[i].channel, i % 2) << c.law << " call " << i;
      EXPECT_EQ(q.calls[i].x, planes[i % 2][i / 2]) << c.law << " call " << i;
      EXPECT_EQ(q.calls[i].bits, 16) << c.law << " call " << i;
      // Each code is the compressed value the quantizer returned, so the encoder passes that
      // result on unchanged.
      EXPECT_EQ(codes[i], c.compress(RecordingQuantizer::ValueOfCall(i))) << c.law << " " << i;
    }
    EXPECT_EQ(codes[6], 0x5A) << c.law << ": wrote past the end";
  }
}

TEST(G711Test, EncodeThroughRounding) {
  // 1.0 -> 32767, -1.0 -> -32768, 0.0 -> -1, 2.0 -> 32767 (limited).
  float left[] = {1.0f, 0.0f};
  float right[] = {-1.0f, 2.0f};
  float* planes[] = {left, right};
  struct Case {
    void (*encode)(u8*, float**, u32, int, Quantizer*);
    u8 expected[4];
  };
  // Codes are interleaved: left frame 0, right frame 0, left frame 1, right frame 1. So 0.0
  // becomes -1, which is 0x7F in mu-law and 0x55 in A-law.
  const Case cases[] = {{EncodeMuLaw, {0x80, 0x00, 0x7F, 0x80}},
                        {EncodeALaw, {0xAA, 0x2A, 0x55, 0xAA}}};
  for (const Case& c : cases) {
    // A new rounding quantizer for each law keeps state from carrying over between cases.
    auto rounding = MakeQuantizer(0, 2, 8000);
    ASSERT_NE(rounding, nullptr);
    u8 codes[4] = {};
    c.encode(codes, planes, 2, 2, rounding.get());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(codes[i], c.expected[i]) << i;
  }
}

}  // namespace
}  // namespace audio
