// What the encoder writer tests share: a source of known samples, the
// placing of recording stand-ins where the writers look for their encoder
// libraries, and the reading of the stand-ins' call log.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/FormatRegistry.h"
#include "core/ResultCode.h"
#include "core/Stage.h"

namespace audio::test {

// Delivers `frames` frames of a constant value per channel (channel c gets
// values[c]) in blocks of `blockFrames`; fails with `failure` instead of
// delivering the block that would pass `failAfter` frames.
class ConstantSource : public Source {
 public:
  ConstantSource(u32 channels, u32 rate, u32 frames, u32 blockFrames = 8192);

  StreamFormat GetFormat() override;
  ResultCode Start() override;
  ResultCode Process() override;

  std::vector<float> values = {0.25f, -0.5f, 0.125f};
  u32 failAfter = 0xFFFFFFFF;
  ResultCode failure = kCantReadFile;

 private:
  u32 channels_;
  u32 rate_;
  u32 frames_;
  u32 blockFrames_;
  u32 delivered_ = 0;
  std::vector<std::vector<float>> buffers_;
  std::vector<float*> pointers_;
};

// The encoder libraries a case provides, by the stand-in variant placed under
// the library's name.
enum class Mp3Library {
  kNone,
  kLame,             // "LAME_ENC.DLL" with every entry point
  kLameNoVbrHeader,  // "LAME_ENC.DLL" without beWriteVBRHeader
  kLameNoFloat,      // "LAME_ENC.DLL" without beEncodeChunkFloatS16NI
  kLameNoVersion,    // "LAME_ENC.DLL" without beVersion
  kBladeOnly,        // "BLADEENC.DLL" only
};
enum class Mp2Library { kNone, kTooLame, kTooLameNoClose };

// Places the stand-ins beside the test program, where the library loader
// looks first, replacing what an earlier case placed. Removes them again
// when destroyed.
class StandinLibraries {
 public:
  StandinLibraries(Mp3Library mp3, Mp2Library mp2);
  ~StandinLibraries();
  StandinLibraries(const StandinLibraries&) = delete;
  StandinLibraries& operator=(const StandinLibraries&) = delete;

  bool ok() const { return ok_; }

  static void RemoveAll();

 private:
  bool ok_ = true;
};

// Whether the encoder library of that name is loaded in the process now.
bool LibraryLoaded(const char* windowsName);

// What a writer run through the registry left: its result, the frames it
// took, the output file, the stand-ins' log, and whether an encoder library
// was still loaded after the run.
struct WriterRun {
  ResultCode result = kOk;
  u32 framesWritten = 0;
  std::string file;
  std::vector<std::string> log;
  bool libraryLoadedAfterRun = false;
};

// Creates `output` through `registry` with the writer at `index`, as a
// conversion does, and runs it on `source`, which the chain then owns.
// `libraries` are the encoder libraries that must be unloaded after the run.
WriterRun RunRegisteredWriter(const FormatRegistry& registry, int index, const char* subFormat,
                              Source* source, const char* output,
                              std::initializer_list<const char*> libraries);

// A writer opened through `registry` but never run refuses a block.
void ExpectWriteBeforeRunRefused(const FormatRegistry& registry, const char* output);

// The stand-ins' call log, emptied by ClearStandinLog; a failure mode makes
// the stand-in fail the named call ("" for none).
void ClearStandinLog();
void SetStandinFailure(const std::string& call);
std::vector<std::string> StandinLog();

// The first word of each line: the call names in order.
std::vector<std::string> CallNames(const std::vector<std::string>& log);
// The value of "name=value" in a log line, or "".
std::string Argument(const std::string& line, const std::string& name);
// The line of the first call of `call`, or "".
std::string FindCall(const std::vector<std::string>& log, const std::string& call);

// Names the cases of a parameterised test by their `name` field.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// A configuration record as logged, in hexadecimal.
class Record {
 public:
  explicit Record(const std::string& hex);
  size_t size() const { return bytes_.size(); }
  u32 U32(size_t offset) const;
  u32 U16(size_t offset) const;
  u32 U8(size_t offset) const;
  // Whether every byte outside the (offset, width) fields is zero.
  bool ZeroOutside(const std::vector<std::pair<size_t, size_t>>& fields) const;

 private:
  std::vector<u8> bytes_;
};

}  // namespace audio::test
