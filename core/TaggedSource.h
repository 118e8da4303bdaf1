// The source base holding an audio format, a position and the tag set.
#pragma once

#include "core/Stage.h"
#include "core/TagIndex.h"

namespace audio {

class TaggedSource : public Source {
 public:
  explicit TaggedSource(const char* name) : Source(name) {}
  ~TaggedSource() override;

  StreamFormat GetFormat() override;
  const char* GetTag(int index) override;
  u32 GetChannelMask() override;

  // Stores a cleaned copy of `text` (a negative length reads up to the zero):
  // leading blanks and trailing blanks and control bytes are dropped, the
  // text ends at an embedded zero, inner control bytes become blanks, and an
  // empty result leaves the slot empty.
  void SetTag(int index, const char* text, int length);
  void SetChannelMask(u32 mask) { channelMask = mask; }
  // Appends `position="label"` to the cue list (tag 22).
  void AddCue(u32 position, const char* label);

  u32 channels = 1;
  u32 frames = 0;  // kUnknownLength when the length is not known
  u32 rate = 44100;
  u32 blockFrames = 8192;
  u32 channelMask = 0;  // 0: derived from the channel count
  u32 position = 0;

 private:
  char* tags_[kTagCount] = {};
};

// Reads entry `index` (from 0) of a cue list: its position and its label,
// zero-terminated in `label` of `labelSize` bytes. False when there is none.
bool GetCue(const char* list, int index, u32* position, char* label, int labelSize);

}  // namespace audio
