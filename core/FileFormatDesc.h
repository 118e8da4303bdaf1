// The static description of one file format: how it is recognised, read and
// written.
#pragma once

#include <optional>

#include "core/Types.h"
#include "platform/File.h"

namespace audio {

class FileReaderSource;
class FileWriterSink;
struct FileFormatDesc;
struct SubFormat;
struct WriterSettings;

using FileHandle = platform::FileHandle;

// Size of the file head the probes score.
constexpr u32 kProbeHeadSize = 4096;

// What a probe says of a file head, from "not this format" to "certainly
// this format". Detection adds it to the name score of the file's extension.
constexpr int kProbeScoreNone = 0;
// A hint only, such as a sync word in front of an invalid header.
constexpr int kProbeScoreWeak = 1;
// Nothing for or against; also what a format without a probe scores.
constexpr int kProbeScoreNeutral = 2;
// A valid frame header near the start.
constexpr int kProbeScoreLikely = 3;
// A start code that opens the file.
constexpr int kProbeScoreStrong = 4;
// The format's magic number at the start.
constexpr int kProbeScoreCertain = 6;

// Scores the first kProbeHeadSize bytes of a file (zero-filled past its end)
// with one of the scores above.
using ProbeFunction = int (*)(const u8* head);
// Creates a reader that owns `file`; null when out of memory.
using OpenReaderFunction = FileReaderSource* (*)(FileHandle file, const char* path,
                                                 const FileFormatDesc* desc);
// Creates a writer that owns `file`; null when out of memory.
using OpenWriterFunction = FileWriterSink* (*)(FileHandle file, const char* path,
                                               const WriterSettings& settings,
                                               const FileFormatDesc* desc);

// The reader's parameter: the MPEG readers of system streams demultiplex the
// audio packets first.
enum ReaderVariant : i32 { kReaderDefault = 0, kReaderSystemStream = 1 };
// The writer's parameter: the bit-rate mode of the MP3 writers; every other
// writer keeps the default.
enum WriterVariant : i32 {
  kWriterDefault = 0,
  kWriterConstantBitRate = 0,
  kWriterAverageBitRate = 1,
  kWriterVariableBitRate = 2,
};

// The quality of a sub-format that is not a quality level.
constexpr i32 kNoQuality = -1;

// The stored sample formats (core/SampleFormat.h names and converts them).
enum class SampleFormat { kPcm8, kPcm16, kPcm24, kPcm32, kFloat32, kFloat64, kMuLaw, kALaw };

// One sub-format a writer offers. Each carries what it stands for, so that
// nothing reads it back out of the name, which is for people.
struct SubFormat {
  const char* name = nullptr;
  // kbit/s of a bit-rate sub-format ("128 kbit/s"); 0 for the others.
  i32 kbps = 0;
  // The level of a quality sub-format ("Quality level 2"); kNoQuality for the
  // others.
  i32 quality = kNoQuality;
  // The samples a sub-format of stored samples ("PCM 24-bit") keeps; unset
  // for an encoder's.
  std::optional<SampleFormat> sampleFormat = std::nullopt;
};

// The entry of `list` (ended by an entry without a name) whose name is
// `name`, compared byte for byte; null when there is none.
const SubFormat* FindSubFormat(const SubFormat* list, const char* name);

// Stands for a sub-format that was asked for by a name the chosen writer does
// not list: it is in no list, so the writer refuses it with
// kUnsupportedDataFormat when it checks its format, as it does any entry
// that is not its own.
extern const SubFormat kUnlistedSubFormat;

// The entry of `list` that a caller's `name` asks for: null for a null or
// empty name (the writer's default), kUnlistedSubFormat for a name the list
// does not hold (byte for byte).
const SubFormat* SubFormatNamed(const SubFormat* list, const char* name);

// The quantizer mode of a writer that is given none: dither.
constexpr int kDefaultQuantizerMode = 1;

// What a writer is asked for, resolved before it is created: nothing in the
// conversion looks a name up again or reads a process-wide setting.
struct WriterSettings {
  // An entry of the writer's own list; null: its default sub-format.
  const SubFormat* subFormat = nullptr;
  // How floats become integers (MakeQuantizer's modes).
  int quantizerMode = kDefaultQuantizerMode;
};

// Every descriptor is built the same way, field by field from the defaults,
// and can be a constant that is complete before anything runs at load time:
//   constexpr FileFormatDesc kDesc =
//       FileFormatDesc().WithExtension("wav").WithDescription("...")...;
struct FileFormatDesc {
  // Reader: a pattern ("?" one character, "*" any rest); writer: the plain
  // extension.
  const char* extension = "";
  const char* description = "";
  ProbeFunction probe = nullptr;
  OpenReaderFunction openReader = nullptr;
  ReaderVariant readerVariant = kReaderDefault;
  OpenWriterFunction openWriter = nullptr;
  // The writer's sub-formats, the list ended by an entry without a name; null
  // for readers.
  const SubFormat* subFormats = nullptr;
  i32 minChannels = 1;
  i32 maxChannels = 1000;
  WriterVariant writerVariant = kWriterDefault;
  // The writer can write to an output it cannot seek on (a pipe): it then
  // writes a form that it never goes back to complete.
  bool streams = false;

 private:
  // Defined before the setters: clang evaluates them as constants only when
  // the template they call is already defined.
  template <typename Field>
  constexpr FileFormatDesc With(Field FileFormatDesc::*field, Field value) const {
    FileFormatDesc copy = *this;
    copy.*field = value;
    return copy;
  }

 public:
  constexpr FileFormatDesc WithExtension(const char* value) const {
    return With(&FileFormatDesc::extension, value);
  }
  constexpr FileFormatDesc WithDescription(const char* value) const {
    return With(&FileFormatDesc::description, value);
  }
  constexpr FileFormatDesc WithProbe(ProbeFunction value) const {
    return With(&FileFormatDesc::probe, value);
  }
  constexpr FileFormatDesc WithOpenReader(OpenReaderFunction value) const {
    return With(&FileFormatDesc::openReader, value);
  }
  constexpr FileFormatDesc WithReaderVariant(ReaderVariant value) const {
    return With(&FileFormatDesc::readerVariant, value);
  }
  constexpr FileFormatDesc WithOpenWriter(OpenWriterFunction value) const {
    return With(&FileFormatDesc::openWriter, value);
  }
  constexpr FileFormatDesc WithSubFormats(const SubFormat* value) const {
    return With(&FileFormatDesc::subFormats, value);
  }
  constexpr FileFormatDesc WithMinChannels(i32 value) const {
    return With(&FileFormatDesc::minChannels, value);
  }
  constexpr FileFormatDesc WithMaxChannels(i32 value) const {
    return With(&FileFormatDesc::maxChannels, value);
  }
  constexpr FileFormatDesc WithWriterVariant(WriterVariant value) const {
    return With(&FileFormatDesc::writerVariant, value);
  }
  constexpr FileFormatDesc WithStreaming() const { return With(&FileFormatDesc::streams, true); }
};

}  // namespace audio
