/*
 * Keeps the peer links between source and sink faces symmetric. Connect, Disconnect and the two
 * Insert functions always update both sides of each pair, and destructors unlink. Release deletes
 * a stage, then follows the saved peer link to release the rest of the chain.
 */
#include "core/Stage.h"

#include "core/Morph.h"

namespace audio {

Source::~Source() {
  Disconnect(this);
}

void Source::Release() {
  Sink* next = peer_;
  delete this;  // the destructor unlinks, so `next` no longer points back
  if (next != nullptr) next->Release();
}

u32 Source::GetChannelMask() {
  // With no mask of its own, a source derives one from its channel count.
  return DefaultChannelMask(GetFormat().channels);
}

Sink::~Sink() {
  Disconnect(this);
}

u32 Sink::GetChannelMask() {
  // A sink reports its upstream's mask, or 0 when unlinked.
  return peer_ != nullptr ? peer_->GetChannelMask() : 0;
}

void Sink::Release() {
  // The peer is saved before deletion because this object is gone afterwards; the destructor has
  // already cleared the peer's back link.
  Source* next = peer_;
  delete this;
  if (next != nullptr) next->Release();
}

void Connect(Source* source, Sink* sink) {
  // The sink's previous upstream loses its back link, so no source still claims this sink.
  if (sink->peer_ != nullptr) sink->peer_->peer_ = nullptr;
  sink->peer_ = source;
  source->peer_ = sink;
}

void Disconnect(Source* face) {
  if (face->peer_ != nullptr) face->peer_->peer_ = nullptr;
  face->peer_ = nullptr;
}

void Disconnect(Sink* face) {
  if (face->peer_ != nullptr) face->peer_->peer_ = nullptr;
  face->peer_ = nullptr;
}

void InsertAfter(Source* source, Morph* morph) {
  Sink* downstream = source->peer_;
  Source* morphSource = morph;
  Sink* morphSink = morph;
  // The old downstream now points at the morph's source face, while the morph's sink face takes
  // `source` as its upstream, so both new pairs stay symmetric.
  if (downstream != nullptr) downstream->peer_ = morphSource;
  morphSource->peer_ = downstream;
  morphSink->peer_ = source;
  source->peer_ = morphSink;
}

void InsertBefore(Sink* sink, Morph* morph) {
  Source* upstream = sink->peer_;
  Source* morphSource = morph;
  Sink* morphSink = morph;
  if (upstream != nullptr) upstream->peer_ = morphSink;
  morphSink->peer_ = upstream;
  morphSource->peer_ = sink;
  sink->peer_ = morphSource;
}

u32 DefaultChannelMask(u32 channels) {
  switch (channels) {
    case 1:
      return 0x4;
    case 2:
      return 0x3;
    case 3:
      return 0x7;
    case 4:
      return 0x33;
    case 5:
      return 0x37;
    case 6:
      return 0x3F;
    case 7:
      return 0x13F;
    case 8:
      return 0x63F;
    default:
      // Counts above eight get one low bit per channel, e.g. 10 gives 0x3FF; counts are taken
      // modulo 32, so 0 and 32 both give 0.
      return (u32{1} << (channels % 32)) - 1;
  }
}

std::string DescribeStream(const char* what, u32 channels, u32 rate) {
  return std::string(what) + ", " + std::to_string(channels) +
         (channels == 1 ? " channel, " : " channels, ") + std::to_string(rate) + " Hz";
}

}  // namespace audio
