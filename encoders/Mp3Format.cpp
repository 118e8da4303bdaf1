#include "encoders/Mp3Format.h"

#include "encoders/Mp3FileWriter.h"

namespace audio {
namespace {

constexpr const char kConstantBitRates[] =
    "8 kbit/s\0"
    "16 kbit/s\0"
    "24 kbit/s\0"
    "32 kbit/s\0"
    "40 kbit/s\0"
    "48 kbit/s\0"
    "56 kbit/s\0"
    "64 kbit/s\0"
    "80 kbit/s\0"
    "96 kbit/s\0"
    "112 kbit/s\0"
    "128 kbit/s\0"
    "160 kbit/s\0"
    "192 kbit/s\0"
    "224 kbit/s\0"
    "256 kbit/s\0"
    "320 kbit/s\0";

constexpr const char kAverageBitRates[] =
    "80 kbit/s\0"
    "96 kbit/s\0"
    "112 kbit/s\0"
    "128 kbit/s\0"
    "160 kbit/s\0"
    "192 kbit/s\0"
    "224 kbit/s\0"
    "256 kbit/s\0";

constexpr const char kQualityLevels[] =
    "Quality level 9 (lowest)\0"
    "Quality level 8\0"
    "Quality level 7\0"
    "Quality level 6\0"
    "Quality level 5\0"
    "Quality level 4\0"
    "Quality level 3\0"
    "Quality level 2\0"
    "Quality level 1\0"
    "Quality level 0 (highest)\0";

}  // namespace

// Constant-initialised, so that they are complete before any registration
// that runs while the library loads.
const FileFormatDesc kMp3ConstantBitRateFormat = {"mp3",
                                                  "MPEG Audio layer III - Constant Bit Rate",
                                                  nullptr,
                                                  nullptr,
                                                  0,
                                                  &Mp3FileWriter::Open,
                                                  kConstantBitRates,
                                                  1,
                                                  2,
                                                  0};
const FileFormatDesc kMp3AverageBitRateFormat = {"mp3",
                                                 "MPEG Audio layer III - Average Bit Rate",
                                                 nullptr,
                                                 nullptr,
                                                 0,
                                                 &Mp3FileWriter::Open,
                                                 kAverageBitRates,
                                                 1,
                                                 2,
                                                 1};
const FileFormatDesc kMp3VariableBitRateFormat = {"mp3",
                                                  "MPEG Audio layer III - Variable Bit Rate",
                                                  nullptr,
                                                  nullptr,
                                                  0,
                                                  &Mp3FileWriter::Open,
                                                  kQualityLevels,
                                                  1,
                                                  2,
                                                  2};

void RegisterMp3Writers(FormatRegistry& registry) {
  registry.RegisterFormat(&kMp3ConstantBitRateFormat);
  registry.RegisterFormat(&kMp3AverageBitRateFormat);
  registry.RegisterFormat(&kMp3VariableBitRateFormat);
}

}  // namespace audio
