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

// Mp3FileWriter::Open makes an Mp3FileWriter, so the cast only names the
// type the descriptor promises.
FileWriterSink* OpenMp3Writer(FileHandle file, const char* path, const char* subFormat,
                              const FileFormatDesc* desc) {
  return static_cast<FileWriterSink*>(Mp3FileWriter::Open(file, path, subFormat, desc));
}

// The encoder takes at most two channels.
constexpr FileFormatDesc kMp3Writer =
    FileFormatDesc().WithExtension("mp3").WithOpenWriter(OpenMp3Writer).WithMaxChannels(2);

}  // namespace

// Constant-initialised, so that they are complete before any registration
// that runs while the library loads.
constexpr FileFormatDesc kMp3ConstantBitRateFormat =
    kMp3Writer.WithDescription("MPEG Audio layer III - Constant Bit Rate")
        .WithSubFormats(kConstantBitRates)
        .WithWriterVariant(kWriterConstantBitRate);
constexpr FileFormatDesc kMp3AverageBitRateFormat =
    kMp3Writer.WithDescription("MPEG Audio layer III - Average Bit Rate")
        .WithSubFormats(kAverageBitRates)
        .WithWriterVariant(kWriterAverageBitRate);
constexpr FileFormatDesc kMp3VariableBitRateFormat =
    kMp3Writer.WithDescription("MPEG Audio layer III - Variable Bit Rate")
        .WithSubFormats(kQualityLevels)
        .WithWriterVariant(kWriterVariableBitRate);

void RegisterMp3Writers(FormatRegistry& registry) {
  registry.RegisterFormat(&kMp3ConstantBitRateFormat);
  registry.RegisterFormat(&kMp3AverageBitRateFormat);
  registry.RegisterFormat(&kMp3VariableBitRateFormat);
}

}  // namespace audio
