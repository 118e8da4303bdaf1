#include "core/Morph.h"

namespace audio {

Morph::~Morph() {
  Sink* down = Source::peer_;
  Source* up = Sink::peer_;
  if (down != nullptr) down->peer_ = up;
  if (up != nullptr) up->peer_ = down;
  Source::peer_ = nullptr;
  Sink::peer_ = nullptr;
}

StreamFormat Morph::GetFormat() {
  if (Source* up = upstream()) return up->GetFormat();
  StreamFormat none;
  none.blockFrames = 1;
  return none;
}

ResultCode Morph::Start() {
  Source* up = upstream();
  return up != nullptr ? up->Start() : kInvalidSequence;
}

ResultCode Morph::Process() {
  Source* up = upstream();
  return up != nullptr ? up->Process() : kInvalidSequence;
}

const char* Morph::GetTag(int index) {
  Source* up = upstream();
  return up != nullptr ? up->GetTag(index) : nullptr;
}

u32 Morph::Seek(u32 frame) {
  Source* up = upstream();
  return up != nullptr ? up->Seek(frame) : 0;
}

u32 Morph::GetChannelMask() {
  Source* up = upstream();
  return up != nullptr ? up->GetChannelMask() : 0;
}

int Morph::ExactIntegerBits() {
  Source* up = upstream();
  return up != nullptr ? up->ExactIntegerBits() : 0;
}

ResultCode Morph::Write(float** channels, u32 frames) {
  Sink* down = downstream();
  return down != nullptr ? down->Write(channels, frames) : kInvalidSequence;
}

ResultCode Morph::EndOfStream() {
  Sink* down = downstream();
  return down != nullptr ? down->EndOfStream() : kInvalidSequence;
}

ResultCode Morph::Run() {
  Sink* down = downstream();
  return down != nullptr ? down->Run() : kInvalidSequence;
}

void Morph::Release() {
  Sink* down = downstream();
  Source* up = upstream();
  delete this;
  // Chains are released from their sink, so the downstream link is normally
  // gone already. If not, the splice above has joined the neighbours, and
  // releasing the downstream one releases the upstream one through that link:
  // releasing both would destroy the upstream stage twice.
  if (down != nullptr) {
    down->Release();
  } else if (up != nullptr) {
    up->Release();
  }
}

}  // namespace audio
