// The bit source the MPEG audio decoder pulls from: an elementary stream in a
// file region, or the audio packets of a system stream.
#pragma once

#include "core/Types.h"

namespace audio {

class BitStreamInput {
 public:
  virtual ~BitStreamInput() = default;

  // Rewinds to the first bit of the audio data. The value is informational
  // (the number of bits the input holds, when it knows it) and may be ignored.
  virtual u32 Reset() = 0;
  // The next `n` bits (1 to 24), first bit most significant. Past the end of
  // the data the missing bits read as 0 and AtEnd turns true.
  virtual u32 ReadBits(int n) = 0;
  // Pushes the low `n` bits of `value` back in front of the stream, so that
  // the next read returns them first. At most 32 bits may be pending at once,
  // so push back only what was just read (the decoder pushes back 5 bits).
  virtual void UnreadBits(u32 value, int n) = 0;
  // Bits taken since the last Reset, including requests that ran past the
  // end, and lowered by UnreadBits.
  virtual u32 BitPosition() const = 0;
  // True when no further bit can be delivered.
  virtual bool AtEnd() const = 0;
  // True when a read since the last Reset asked for more bits than were left
  // (the missing bits read as 0). Unlike AtEnd, this stays false when the
  // data ends exactly where a frame ends.
  virtual bool PastEnd() const = 0;
  // The system's code (platform::LastFileError) of a read of the input's
  // file that failed since the last Reset; 0 when none did. A failed read
  // ends the data where it failed, so that decoding stops there; it is not
  // the end of the stream, and the reader reports it as a failure.
  virtual int ReadError() const { return 0; }
  // Up to `n` whole bytes, exactly as `n` reads of 8 bits would deliver them,
  // stopping where the data ends (no byte of a read that ran past the end is
  // kept); returns how many came. Inputs that hold their bytes in a buffer
  // copy them in blocks.
  virtual u32 ReadBytes(u8* out, u32 n) {
    u32 done = 0;
    while (done < n && !AtEnd()) {
      const u32 byte = ReadBits(8);
      if (PastEnd()) break;
      out[done++] = static_cast<u8>(byte);
    }
    return done;
  }
};

}  // namespace audio
