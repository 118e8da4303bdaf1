/*
 * Defines the three MP3 writer descriptors. They share the extension, the writer, the two-channel
 * limit and streaming support through one base descriptor. They differ in description, in the
 * sub-formats offered and in the writer variant passed to the adapter's SetupStream. Registration
 * adds all three to a registry.
 */
#include "encoders/Mp3Format.h"

#include "encoders/Mp3FileWriter.h"

namespace audio {
namespace {

// Each entry pairs a label with a bit rate in kbit/s; the empty entry ends the list.
constexpr SubFormat kConstantBitRates[] = {
    {"8 kbit/s", 8},     {"16 kbit/s", 16},   {"24 kbit/s", 24},
    {"32 kbit/s", 32},   {"40 kbit/s", 40},   {"48 kbit/s", 48},
    {"56 kbit/s", 56},   {"64 kbit/s", 64},   {"80 kbit/s", 80},
    {"96 kbit/s", 96},   {"112 kbit/s", 112}, {"128 kbit/s", 128},
    {"160 kbit/s", 160}, {"192 kbit/s", 192}, {"224 kbit/s", 224},
    {"256 kbit/s", 256}, {"320 kbit/s", 320}, {},
};

constexpr SubFormat kAverageBitRates[] = {
    {"80 kbit/s", 80},   {"96 kbit/s", 96},   {"112 kbit/s", 112},
    {"128 kbit/s", 128}, {"160 kbit/s", 160}, {"192 kbit/s", 192},
    {"224 kbit/s", 224}, {"256 kbit/s", 256}, {},
};

// The bit rate here is 0, and the third value is the level the label names, listed from lowest
// quality to highest.
constexpr SubFormat kQualityLevels[] = {
    {"Quality level 9 (lowest)", 0, 9},
    {"Quality level 8", 0, 8},
    {"Quality level 7", 0, 7},
    {"Quality level 6", 0, 6},
    {"Quality level 5", 0, 5},
    {"Quality level 4", 0, 4},
    {"Quality level 3", 0, 3},
    {"Quality level 2", 0, 2},
    {"Quality level 1", 0, 1},
    {"Quality level 0 (highest)", 0, 0},
    {},
};

// Mp3FileWriter::Open makes an Mp3FileWriter, so the cast only names the
// type the descriptor promises.
FileWriterSink* OpenMp3Writer(FileHandle file, const char* path, const WriterSettings& settings,
                              const FileFormatDesc* desc) {
  return static_cast<FileWriterSink*>(Mp3FileWriter::Open(file, path, settings, desc));
}

// The encoder takes at most two channels.
constexpr FileFormatDesc kMp3Writer = FileFormatDesc()
                                          .WithExtension("mp3")
                                          .WithOpenWriter(OpenMp3Writer)
                                          .WithMaxChannels(2)
                                          .WithStreaming();

}  // namespace

// Constant-initialised, so that they are complete before any registration
// that runs while the library loads.
constexpr FileFormatDesc kMp3ConstantBitRateFormat =
    kMp3Writer.WithDescription("MPEG Audio layer III - Constant Bit Rate")
        .WithSubFormats(kConstantBitRates)
        .WithWriterVariant(kWriterConstantBitRate);
// kMp3Writer is a constant, so each With call yields a new descriptor, and the three descriptors
// do not change one another.
constexpr FileFormatDesc kMp3AverageBitRateFormat =
    kMp3Writer.WithDescription("MPEG Audio layer III - Average Bit Rate")
        .WithSubFormats(kAverageBitRates)
        .WithWriterVariant(kWriterAverageBitRate);
constexpr FileFormatDesc kMp3VariableBitRateFormat =
    kMp3Writer.WithDescription("MPEG Audio layer III - Variable Bit Rate")
        .WithSubFormats(kQualityLevels)
        .WithWriterVariant(kWriterVariableBitRate);

// Registers constant, average and variable bit rate in that order; each pointer is to a static
// constant that stays valid.
void RegisterMp3Writers(FormatRegistry& registry) {
  registry.RegisterFormat(&kMp3ConstantBitRateFormat);
  registry.RegisterFormat(&kMp3AverageBitRateFormat);
  registry.RegisterFormat(&kMp3VariableBitRateFormat);
}

}  // namespace audio
