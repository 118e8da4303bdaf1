#include "encoders/Mp2Format.h"

#include "encoders/Mp2FileWriter.h"

namespace audio {
namespace {

constexpr SubFormat kBitRates[] = {
    {"8 kbit/s", 8},     {"16 kbit/s", 16},   {"24 kbit/s", 24},
    {"32 kbit/s", 32},   {"48 kbit/s", 48},   {"56 kbit/s", 56},
    {"64 kbit/s", 64},   {"80 kbit/s", 80},   {"96 kbit/s", 96},
    {"112 kbit/s", 112}, {"128 kbit/s", 128}, {"160 kbit/s", 160},
    {"192 kbit/s", 192}, {"224 kbit/s", 224}, {"256 kbit/s", 256},
    {"320 kbit/s", 320}, {"384 kbit/s", 384}, {},
};

// Mp2FileWriter::Open makes an Mp2FileWriter, so the cast only names the
// type the descriptor promises.
FileWriterSink* OpenMp2Writer(FileHandle file, const char* path, const WriterSettings& settings,
                              const FileFormatDesc* desc) {
  return static_cast<FileWriterSink*>(Mp2FileWriter::Open(file, path, settings, desc));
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
        .WithMaxChannels(2)
        .WithStreaming();

void RegisterMp2Writer(FormatRegistry& registry) {
  registry.RegisterFormat(&kMp2ConstantBitRateFormat);
}

}  // namespace audio
