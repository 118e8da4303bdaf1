// ITU-T G.711 mu-law and A-law codes, through 16-bit linear values.
#pragma once

#include "core/Quantizer.h"
#include "core/Types.h"

namespace audio {

// The 16-bit linear value of a code.
i16 ExpandMuLaw(u8 code);
i16 ExpandALaw(u8 code);
// The code of a 16-bit linear value.
u8 CompressMuLaw(int value);
u8 CompressALaw(int value);

// Expands `frames` x `channels` interleaved codes into planar floats.
void DecodeMuLaw(float** dst, const u8* src, u32 frames, int channels);
void DecodeALaw(float** dst, const u8* src, u32 frames, int channels);
// Quantizes planar floats to 16 bits with `q` and compresses them,
// interleaved, channel 0 first.
void EncodeMuLaw(u8* dst, float** src, u32 frames, int channels, Quantizer* q);
void EncodeALaw(u8* dst, float** src, u32 frames, int channels, Quantizer* q);

}  // namespace audio
