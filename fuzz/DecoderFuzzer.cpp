// Feeds arbitrary bytes straight to the MPEG audio decoder, as an elementary
// stream: both the counting pass (no buffers) and the decoding pass, which
// must agree. Any crash, hang, out-of-bounds access, sample outside -1..1 or
// disagreement between the passes is a fault.
#include <cstdint>
#include <cstring>
#include <vector>

#include "decoder/BitStreamInput.h"
#include "decoder/MpegAudioDecoder.h"

namespace {

// Serves the input's bits most significant first, then zeros past the end with PastEnd set; bits
// handed back by UnreadBits come out again before any new ones, so the position stays consistent.
class MemoryInput final : public audio::BitStreamInput {
 public:
  MemoryInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  audio::u32 Reset() override {
    pos_ = 0;
    pending_ = 0;
    count_ = 0;
    past_ = false;
    return static_cast<audio::u32>(size_ * 8);
  }
  audio::u32 ReadBits(int n) override {
    audio::u32 v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | Bit();
    return v;
  }
  void UnreadBits(audio::u32 value, int n) override {
    // The returned bits go above any still pending, so the last value given back is read first,
    // top bit first.
    pending_ |= static_cast<std::uint64_t>(value & ((1ull << n) - 1)) << count_;
    count_ += n;
    pos_ -= static_cast<audio::u32>(n);
  }
  audio::u32 BitPosition() const override { return pos_; }
  bool AtEnd() const override { return pos_ >= size_ * 8; }
  bool PastEnd() const override { return past_; }

 private:
  audio::u32 Bit() {
    const audio::u32 p = pos_++;
    if (count_ > 0) {
      --count_;
      const audio::u32 bit = static_cast<audio::u32>((pending_ >> count_) & 1);
      // Clearing the served bit keeps the bits above count_ zero for the next UnreadBits to OR
      // into.
      pending_ &= (1ull << count_) - 1;
      return bit;
    }
    if (p >= size_ * 8) {
      past_ = true;
      return 0;
    }
    // Bit p is bit 7 - (p & 7) of byte p >> 3; for example, p = 10 is bit 5 of byte 1.
    return (data_[p >> 3] >> (7 - (p & 7))) & 1;
  }
  const std::uint8_t* data_;
  std::size_t size_;
  audio::u32 pos_ = 0;
  std::uint64_t pending_ = 0;
  int count_ = 0;
  bool past_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryInput input(data, size);
  audio::MpegAudioDecoder decoder(&input);
  std::vector<int> counted;
  // Counting pass: with no buffers, only each frame's sample count is kept.
  for (int n; (n = decoder.DecodeFrame(nullptr, false, 0)) > 0;) counted.push_back(n);

  // Both passes must start from the same state to be comparable.
  decoder.Restart();
  static float left[audio::MpegAudioDecoder::kMaxFrameSamples];
  static float right[audio::MpegAudioDecoder::kMaxFrameSamples];
  float* buffers[2] = {left, right};
  std::size_t frame = 0;
  for (int n; (n = decoder.DecodeFrame(buffers, true, 2)) > 0; ++frame) {
    // The decoding pass may neither yield more frames nor a different count for any frame.
    if (frame >= counted.size() || counted[frame] != n) __builtin_trap();
    for (int i = 0; i < n; ++i) {
      if (!(left[i] >= -1.0f && left[i] <= 1.0f)) __builtin_trap();
      if (!(right[i] >= -1.0f && right[i] <= 1.0f)) __builtin_trap();
    }
  }
  // Nor may it stop before the counting pass did.
  if (frame != counted.size()) __builtin_trap();
  return 0;
}
