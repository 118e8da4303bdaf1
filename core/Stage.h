// The two faces of every stage of a chain, and the operations that link them.
//
// A chain is a source at the head, morphs in the middle and a sink at the
// tail. Each face knows only its peer: a source face its downstream sink face,
// a sink face its upstream source face. Links are always symmetric. A chain
// owns its stages: releasing the sink destroys every stage exactly once.
#pragma once

#include <string>

#include "core/ResultCode.h"
#include "core/Types.h"

namespace audio {

class Sink;

// What a source delivers: the frames still to come, the channel count, the
// rate in Hz and the largest block it hands over in one Write.
struct StreamFormat {
  u32 frames = 0;
  u32 channels = 0;
  u32 rate = 0;
  u32 blockFrames = 0;
};

// Frame count reported for a stream whose length is not known.
constexpr u32 kUnknownLength = 0x7FFFFFFF;
// The highest sample rate a stream may have: rates take part in signed 32-bit
// arithmetic, and a header that claims more is damaged.
constexpr u32 kMaxSampleRate = 0x7FFFFFFF;

class Source {
 public:
  explicit Source(const char* name) : name_(name) {}
  virtual ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  virtual StreamFormat GetFormat() = 0;
  [[nodiscard]] virtual ResultCode Start() = 0;
  [[nodiscard]] virtual ResultCode Process() = 0;
  virtual const char* GetTag(int index) { return nullptr; }
  virtual Sink* GetSinkFace() { return nullptr; }
  // Destroys this stage and then, through the links, the rest of the chain.
  virtual void Release();
  virtual u32 Seek(u32 frame) { return 0; }
  virtual u32 GetChannelMask();
  // The width in bits of the integers that every sample of the stream stands
  // for exactly (8, 16 or 24), or 0 when the samples are not such integers.
  // A writer that stores integers at least this wide copies them exactly.
  virtual int ExactIntegerBits() { return 0; }

  // What the stage does, for a person reading the chain: one line per step
  // ("broker:    2 to 1 channels"), separated by '\n'; empty for a stage that
  // only passes the stream on.
  virtual std::string Describe() { return {}; }
  // Folds a stereo stream into one channel before the costly part of its
  // decoding, where the mean costs least; the source then has one channel.
  // False, and nothing changes, when it cannot.
  virtual bool MixToMonoBeforeSynthesis() { return false; }
  // Whether the source can share its own work with a worker thread of its
  // own (a decoder that decodes ahead of its synthesis).
  virtual bool CanDecodeOnWorker() const { return false; }
  // From the next Start on, uses that worker or keeps to the calling thread;
  // a source starts on the calling thread only.
  virtual void DecodeOnWorker(bool /*on*/) {}

  const char* name() const { return name_; }
  Sink* peer() const { return peer_; }

 private:
  friend void Connect(Source* source, Sink* sink);
  friend void Disconnect(Source* face);
  friend void Disconnect(Sink* face);
  friend void InsertAfter(Source* source, class Morph* morph);
  friend void InsertBefore(Sink* sink, class Morph* morph);
  friend class Morph;

  const char* name_;
  Sink* peer_ = nullptr;
};

class Sink {
 public:
  explicit Sink(const char* name) : name_(name) {}
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  // `channels` holds one array of `frames` samples per channel; it belongs to
  // the caller and is valid only during the call.
  [[nodiscard]] virtual ResultCode Write(float** channels, u32 frames) = 0;
  [[nodiscard]] virtual ResultCode EndOfStream() = 0;
  [[nodiscard]] virtual ResultCode Run() = 0;
  virtual u32 GetChannelMask();
  virtual ~Sink();
  virtual Source* GetSourceFace() { return nullptr; }
  virtual void Release();

  const char* name() const { return name_; }
  Source* peer() const { return peer_; }

 private:
  friend void Connect(Source* source, Sink* sink);
  friend void Disconnect(Source* face);
  friend void Disconnect(Sink* face);
  friend void InsertAfter(Source* source, class Morph* morph);
  friend void InsertBefore(Sink* sink, class Morph* morph);
  friend class Morph;

  const char* name_;
  Source* peer_ = nullptr;
};

// Links an unlinked source to a sink, unlinking the sink's previous upstream.
void Connect(Source* source, Sink* sink);
// Unlinks a face from its peer, on both sides.
void Disconnect(Source* face);
void Disconnect(Sink* face);
// Puts `morph` between `source` and its current downstream (if any).
void InsertAfter(Source* source, class Morph* morph);
// Puts `morph` between `sink` and its current upstream (if any).
void InsertBefore(Sink* sink, class Morph* morph);

// The speaker mask of the extensible WAVE format for a plain channel count.
u32 DefaultChannelMask(u32 channels);

// "PCM 16-bit, 2 channels, 44100 Hz", as the stage descriptions say it.
std::string DescribeStream(const char* what, u32 channels, u32 rate);

}  // namespace audio
