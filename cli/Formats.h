// --formats: the registered formats, their sub-formats and the defaults.
#pragma once

namespace audio::cli {

int ListFormats();

}  // namespace audio::cli
