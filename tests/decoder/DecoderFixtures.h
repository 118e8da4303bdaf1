// Decoding whole files and byte buffers for the decoder tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/BitStreamInput.h"
#include "decoder/MpegAudioDecoder.h"

namespace audio::test {

// A bit source over bytes held in memory, for streams built by the tests.
class MemoryBitStream final : public BitStreamInput {
 public:
  explicit MemoryBitStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  u32 Reset() override {
    bitPos_ = 0;
    pending_.clear();
    return static_cast<u32>(bytes_.size() * 8);
  }
  u32 ReadBits(int n) override {
    u32 value = 0;
    for (int i = 0; i < n; ++i) value = (value << 1) | NextBit();
    return value;
  }
  void UnreadBits(u32 value, int n) override {
    for (int i = 0; i < n; ++i) pending_.push_back((value >> i) & 1);
    bitPos_ -= static_cast<u32>(n);
  }
  u32 BitPosition() const override { return bitPos_; }
  bool AtEnd() const override { return bitPos_ >= bytes_.size() * 8; }
  bool PastEnd() const override { return bitPos_ > bytes_.size() * 8; }

 private:
  u32 NextBit() {
    const u32 pos = bitPos_++;
    if (!pending_.empty()) {
      const u32 bit = pending_.back();
      pending_.pop_back();
      return bit;
    }
    // Bits pushed back sit in front of the byte data: the byte position is
    // the bit position once all of them are taken.
    if (pos >= bytes_.size() * 8) return 0;
    return (bytes_[pos >> 3] >> (7 - (pos & 7))) & 1;
  }

  std::vector<std::uint8_t> bytes_;
  std::vector<u32> pending_;
  u32 bitPos_ = 0;
};

// Samples of a decoded stream, one vector per output channel.
struct DecodedStream {
  std::vector<std::vector<float>> channels;
  std::vector<int> frameSamples;   // what each DecodeFrame call returned
  std::vector<int> frameChannels;  // the channel count of each frame
  int maxChannels = 0;
  int sampleRate = 0;
  std::string streamType;
  std::size_t Length() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Decodes every frame the decoder finds, with `fill` set, into two channels
// (the second only kept when the stream had two-channel frames).
inline DecodedStream DecodeAll(MpegAudioDecoder& decoder, bool withBuffers = true) {
  DecodedStream out;
  std::vector<float> a(MpegAudioDecoder::kMaxFrameSamples), b(MpegAudioDecoder::kMaxFrameSamples);
  float* buffers[2] = {a.data(), b.data()};
  out.channels.resize(2);
  for (;;) {
    const int n = decoder.DecodeFrame(withBuffers ? buffers : nullptr, true, 2);
    if (n <= 0) break;
    out.frameSamples.push_back(n);
    out.frameChannels.push_back(decoder.frameChannels());
    if (withBuffers) {
      out.channels[0].insert(out.channels[0].end(), a.begin(), a.begin() + n);
      out.channels[1].insert(out.channels[1].end(), b.begin(), b.begin() + n);
    }
  }
  out.maxChannels = decoder.maxChannels();
  out.sampleRate = decoder.sampleRate();
  out.streamType = decoder.streamType() ? decoder.streamType() : "";
  if (out.maxChannels < 2) out.channels.resize(1);
  return out;
}

// Decodes a file of MPEG audio from its first byte to its last.
DecodedStream DecodeFile(const std::string& path, bool withBuffers = true);

}  // namespace audio::test

namespace audio::test {

// Decodes a stream held in memory.
inline DecodedStream DecodeBytes(const std::vector<std::uint8_t>& bytes, bool withBuffers = true) {
  MemoryBitStream input(bytes);
  MpegAudioDecoder decoder(&input);
  return DecodeAll(decoder, withBuffers);
}

// The bytes of a conformance vector's bit stream.
std::vector<std::uint8_t> VectorBytes(const std::string& name);

}  // namespace audio::test
