// The genre an ID3v2 genre frame gives.
#pragma once

#include "core/Types.h"

namespace audio {

// Rewrites a genre text in place (room for at least kGenreTextSize bytes)
// into the genre it gives and returns the new length: "(17)", "(17)Rock" and
// "(17)(26)" give "(17)Rock", "(4)Eurodisco" gives "Eurodisco", "(RX)" and
// "(CR)" "Remix" and "Cover", "((x" "(x", a bare "13" "(13)Pop"; any other
// text stays as it is.
u32 ResolveGenre(char* text, u32 length);

}  // namespace audio
