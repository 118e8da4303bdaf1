#include "encoders/Mp2Format.h"

#include "encoders/Mp2FileWriter.h"

namespace audio {
namespace {

constexpr const char kBitRates[] =
    "8 kbit/s\0"
    "16 kbit/s\0"
    "24 kbit/s\0"
    "32 kbit/s\0"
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
    "320 kbit/s\0"
    "384 kbit/s\0";

// Mp2FileWriter::Open makes an Mp2FileWriter, so the cast only names the
// type the descriptor promises.
FileWriterSink* OpenMp2Writer(FileHandle file, const char* path, const char* subFormat,
                              const FileFormatDesc* desc) {
  return static_cast<FileWriterSink*>(Mp2FileWriter::Open(file, path, subFormat, desc));
}

}  // namespace

// Constant-initialised, so that it is complete before any registration that
// runs while the library loads. The encoder takes at most two channels.
constexpr FileFormatDesc kMp2ConstantBitRateFormat =
    FileFormatDesc()
        .WithExtension("mp2")
        .WithDescription("MPEG Audio layer II - Constant Bit Rate")
        .WithOpenWriter(OpenMp2Writer)
        .WithSubFormats(kBitRates)
        .WithMaxChannels(2);

void RegisterMp2Writer(FormatRegistry& registry) {
  registry.RegisterFormat(&kMp2ConstantBitRateFormat);
}

}  // namespace audio
