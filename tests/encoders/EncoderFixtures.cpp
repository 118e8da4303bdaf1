#include "EncoderFixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "api/ChainBuilder.h"
#include "core/FileWriterSink.h"
#include "support/TestSupport.h"
#include "support/WriterSettingsFor.h"

namespace audio::test {
namespace {

#ifdef _WIN32
constexpr const char* kSuffix = ".dll";
constexpr const char* kLameName = "LAME_ENC.DLL";
constexpr const char* kBladeName = "BLADEENC.DLL";
constexpr const char* kTooLameName = "tooLameF.dll";
#else
constexpr const char* kSuffix = ".so";
constexpr const char* kLameName = "libaudio_lame_enc.so.1";
constexpr const char* kBladeName = "libaudio_bladeenc.so.1";
constexpr const char* kTooLameName = "libaudio_toolame.so.1";
#endif
constexpr const char* kLogName = "standin.log";

// The directory of the test program, with a trailing separator.
std::string ProgramDirectory() {
#ifdef _WIN32
  char path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
  std::string text(path, length);
  const size_t slash = text.find_last_of("\\/");
#else
  char path[4096];
  // readlink does not terminate its text, so its length sizes the string. On failure it returns
  // -1, the text is empty, and every path built on the result becomes relative to the working
  // directory.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  std::string text(path, length > 0 ? static_cast<size_t>(length) : 0);
  const size_t slash = text.rfind('/');
#endif
  return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

bool CopyFileBytes(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  // The result reflects only the output stream's state after the whole input buffer is streamed
  // into it.
  out << in.rdbuf();
  return static_cast<bool>(out);
}

bool Install(const char* variant, const char* name) {
  const std::string directory = ProgramDirectory();
  // On Linux, variant "standin_blade" with kLameName copies <dir>standins/standin_blade.so to
  // <dir>libaudio_lame_enc.so.1.
  return CopyFileBytes(directory + "standins/" + variant + kSuffix, directory + name);
}

void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  ::SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
#else
  // An empty value removes the variable on both platforms rather than setting it to empty text.
  if (value.empty()) {
    ::unsetenv(name);
  } else {
    ::setenv(name, value.c_str(), 1);
  }
#endif
}

}  // namespace

ConstantSource::ConstantSource(u32 channels, u32 rate, u32 frames, u32 blockFrames)
    : Source("Constant source"),
      channels_(channels),
      rate_(rate),
      frames_(frames),
      blockFrames_(blockFrames) {}

StreamFormat ConstantSource::GetFormat() {
  // The length reported is the frames not yet delivered, not the total.
  return {frames_ - delivered_, channels_, rate_, blockFrames_};
}

ResultCode ConstantSource::Start() {
  delivered_ = 0;
  buffers_.assign(channels_, std::vector<float>(blockFrames_));
  pointers_.clear();
  for (u32 c = 0; c < channels_; ++c) {
    // Channels beyond the number of values reuse them cyclically. The buffers are filled once, and
    // the same pointers go out with every block.
    std::fill(buffers_[c].begin(), buffers_[c].end(), values[c % values.size()]);
    pointers_.push_back(buffers_[c].data());
  }
  return kOk;
}

ResultCode ConstantSource::Process() {
  // With 10 frames in blocks of 4, the blocks are 4, 4 and 2. The call that reaches frames_ also
  // sends EndOfStream, and any later call sends it again.
  const u32 count = std::min(blockFrames_, frames_ - delivered_);
  if (count == 0) return peer()->EndOfStream();
  // A test can make the source return `failure` in place of the block that would pass failAfter
  // frames. delivered_ then stays where it was.
  if (delivered_ + count > failAfter) return failure;
  delivered_ += count;
  const ResultCode result = peer()->Write(pointers_.data(), count);
  if (Failed(result)) return result;
  return delivered_ == frames_ ? peer()->EndOfStream() : kOk;
}

StandinLibraries::StandinLibraries(Mp3Library mp3, Mp2Library mp2) {
  // Deletes whatever a previous scope left, so only the libraries chosen here exist.
  RemoveAll();
  switch (mp3) {
    case Mp3Library::kNone:
      break;
    case Mp3Library::kLame:
      ok_ = Install("standin_blade", kLameName);
      break;
    case Mp3Library::kLameNoVbrHeader:
      ok_ = Install("standin_blade_no_vbr_header", kLameName);
      break;
    case Mp3Library::kLameNoFloat:
      ok_ = Install("standin_blade_no_float", kLameName);
      break;
    case Mp3Library::kLameNoVersion:
      ok_ = Install("standin_blade_no_version", kLameName);
      break;
    case Mp3Library::kBladeOnly:
      ok_ = Install("standin_blade", kBladeName);
      break;
  }
  switch (mp2) {
    case Mp2Library::kNone:
      break;
    case Mp2Library::kTooLame:
      // The && ok_ keeps a failed MP3 install failing even when this copy succeeds.
      ok_ = Install("standin_toolame", kTooLameName) && ok_;
      break;
    case Mp2Library::kTooLameNoClose:
      ok_ = Install("standin_toolame_no_close", kTooLameName) && ok_;
      break;
  }
  // Each scope starts with an empty log and no forced failure.
  ClearStandinLog();
  SetStandinFailure("");
}

StandinLibraries::~StandinLibraries() {
  RemoveAll();
  SetStandinFailure("");
}

void StandinLibraries::RemoveAll() {
  const std::string directory = ProgramDirectory();
  for (const char* name : {kLameName, kBladeName, kTooLameName}) {
    std::remove((directory + name).c_str());
  }
}

WriterRun RunRegisteredWriter(const FormatRegistry& registry, int index, const char* subFormat,
                              Source* source, const char* output,
                              std::initializer_list<const char*> libraries) {
  WriterRun run;
  FileWriterSink* sink = nullptr;
  const FileFormatDesc* desc = nullptr;
  // A failure shows again in OpenSink.
  if (Failed(registry.WriterAt(output, index, &desc))) desc = nullptr;
  run.result =
      registry.OpenSink(&sink, ScratchPath(output).c_str(), SettingsFor(desc, subFormat), index);
  if (Failed(run.result)) {
    // No sink has taken the source on this path, so it is deleted here.
    delete source;
    return run;
  }
  // As a conversion links it: the writer says which rate it takes first.
  Connect(source, sink);
  run.result = ResampleForWriter(sink);
  // Run starts only if resampling was set up. writtenFrames is read either way.
  if (Succeeded(run.result)) run.result = sink->Run();
  run.framesWritten = sink->writtenFrames;
  for (const char* library : libraries) {
    if (LibraryLoaded(library)) run.libraryLoadedAfterRun = true;
  }
  sink->Release();
  const std::vector<u8> bytes = ReadWholeFile(output);
  run.file.assign(bytes.begin(), bytes.end());
  run.log = StandinLog();
  return run;
}

void ExpectWriteBeforeRunRefused(const FormatRegistry& registry, const char* output) {
  FileWriterSink* sink = nullptr;
  ASSERT_EQ(registry.OpenSink(&sink, ScratchPath(output).c_str(), WriterSettings(), kAutoFormat),
            kOk);
  float sample = 0.0f;
  float* channels[] = {&sample};
  // A sink that was opened but never run refuses Write with kInvalidSequence.
  EXPECT_EQ(sink->Write(channels, 1), kInvalidSequence);
  sink->Release();
}

bool LibraryLoaded(const char* windowsName) {
#ifdef _WIN32
  return ::GetModuleHandleA(windowsName) != nullptr;
#else
  // The Windows name maps to the Linux file name. Any name other than the two MP3 DLL names maps
  // to the toolame library.
  const std::string name = windowsName == std::string("LAME_ENC.DLL")   ? kLameName
                           : windowsName == std::string("BLADEENC.DLL") ? kBladeName
                                                                        : kTooLameName;
  // RTLD_NOLOAD only finds a library the process already has, so the check loads nothing. The
  // reference it takes is dropped by dlclose.
  void* module = ::dlopen((ProgramDirectory() + name).c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (module == nullptr) return false;
  ::dlclose(module);
  return true;
#endif
}

void ClearStandinLog() {
  std::remove(kLogName);
  SetEnvironment("AUDIO_STANDIN_LOG", kLogName);
}

void SetStandinFailure(const std::string& call) {
  SetEnvironment("AUDIO_STANDIN_FAIL", call);
}

std::vector<std::string> StandinLog() {
  std::ifstream in(kLogName);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // A trailing carriage return is stripped, so CRLF logs compare like LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> CallNames(const std::vector<std::string>& log) {
  std::vector<std::string> names;
  // The call name is the text before the first space. A line without a space is kept whole,
  // because find returns npos and substr takes the rest.
  for (const std::string& line : log) names.push_back(line.substr(0, line.find(' ')));
  return names;
}

std::string Argument(const std::string& line, const std::string& name) {
  const std::string key = " " + name + "=";
  const size_t start = line.find(key);
  if (start == std::string::npos) return "";
  const size_t from = start + key.size();
  // For "Open rate=44100 mode=1" and name "rate" this gives "44100". The leading space keeps
  // "samplerate=" from matching. The last argument runs to the line's end, because find returns
  // npos.
  return line.substr(from, line.find(' ', from) - from);
}

std::string FindCall(const std::vector<std::string>& log, const std::string& call) {
  for (const std::string& line : log) {
    // Needs the name followed by a space, or the whole line, so "Close" never matches
    // "CloseStream". Returns the first such line, or "" when none.
    if (line.compare(0, call.size() + 1, call + " ") == 0 || line == call) return line;
  }
  return "";
}

Record::Record(const std::string& hex) {
  // Two hex digits per byte. An odd last digit is dropped, and a pair that does not start with a
  // hex digit becomes 0.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes_.push_back(static_cast<u8>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  }
}

u32 Record::U32(size_t offset) const {
  // A read past the end returns the fixed sentinel instead of touching memory, so a short record
  // fails the comparison rather than crashing.
  if (offset + 4 > bytes_.size()) return 0xDEADBEEF;
  return bytes_[offset] | bytes_[offset + 1] << 8 | bytes_[offset + 2] << 16 |
         static_cast<u32>(bytes_[offset + 3]) << 24;
}

u32 Record::U16(size_t offset) const {
  if (offset + 2 > bytes_.size()) return 0xDEADBEEF;
  return bytes_[offset] | bytes_[offset + 1] << 8;
}

u32 Record::U8(size_t offset) const {
  return offset < bytes_.size() ? bytes_[offset] : 0xDEADBEEF;
}

// Fields are (offset, length) pairs, and every byte outside them must be zero. With {{0, 4}}, the
// bytes 01 02 03 04 00 pass and 01 00 00 00 05 fail.
bool Record::ZeroOutside(const std::vector<std::pair<size_t, size_t>>& fields) const {
  for (size_t i = 0; i < bytes_.size(); ++i) {
    const bool inField = std::any_of(fields.begin(), fields.end(), [i](const auto& field) {
      return i >= field.first && i < field.first + field.second;
    });
    if (!inField && bytes_[i] != 0) return false;
  }
  return true;
}

}  // namespace audio::test
