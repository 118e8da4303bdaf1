#include "core/FileReaderSource.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/SampleFormat.h"

namespace audio {
namespace {

constexpr const char* kReaderName = "File reader source";

// The characters that end a directory's name in a path: on Windows both
// slashes; elsewhere a backslash is an ordinary character of a file name.
#ifdef _WIN32
constexpr const char* kDirectorySeparators = "\\/";
#else
constexpr const char* kDirectorySeparators = "/";
#endif

// The title of a path: the file name without the directories, without its
// last extension (a name whose only dot is its first character keeps it), so
// that a shared file does not carry the folders it was made from.
void TitleOfPath(const char* path, const char** title, int* length) {
  const char* name = path;
  for (const char* at = path; *at != '\0'; ++at) {
    if (std::strchr(kDirectorySeparators, *at) != nullptr) name = at + 1;
  }
  const char* dot = std::strrchr(name, '.');
  *title = name;
  *length = static_cast<int>(dot != nullptr && dot != name ? dot - name : std::strlen(name));
}

}  // namespace

FileReaderSource::FileReaderSource(FileHandle file, const char* path, const FileFormatDesc* desc)
    : TaggedSource(kReaderName), desc_(desc), file_(file) {
  if (path != nullptr) {
    SetTag(kTagInputPath, path, -1);
    const char* title;
    int length;
    TitleOfPath(path, &title, &length);
    SetTag(kTagTitle, title, length);
  }
}

FileReaderSource::~FileReaderSource() = default;

ResultCode FileReaderSource::SetBitsFromSampleFormat() {
  SampleFormat format;
  if (!ParseSampleFormat(sampleFormat, &format)) return kUnsupportedDataFormat;
  bitsPerSample = SampleFormatBits(format);
  return kOk;
}

ResultCode FileReaderSource::AllocateChannelBuffers() {
  buffers_.Free();
  // Channel count and block size may come from a file header.
  const u64 bytes = u64{channels} * blockFrames * sizeof(float);
  if (channels > 0xFFFF || blockFrames == 0 || bytes > kMaxBlockBytes) return kOutOfMemory;
  return buffers_.Allocate(static_cast<int>(channels), static_cast<int>(blockFrames));
}

ResultCode FileReaderSource::Start() {
  if (peer() == nullptr || !file_.IsOpen()) return kInvalidSequence;
  if (frames == 0 || channels == 0) return kNoAudioData;

  readBuffer_.reset();
  buffers_.Free();

  if (bitsPerSample >= 1) {
    const u64 bytes = (u64{blockFrames} * static_cast<u32>(bitsPerSample) + 7) / 8 * channels;
    if (bytes == 0 || bytes > kMaxBlockBytes) return kOutOfMemory;
    readBuffer_.reset(new (std::nothrow) u8[static_cast<size_t>(bytes)]);
    if (!readBuffer_) return kOutOfMemory;
  }
  ResultCode result = AllocateChannelBuffers();
  if (Failed(result)) return result;

  if (platform::FileSeek(file_.Get(), static_cast<i64>(dataOffset + bytePosition),
                         platform::SeekOrigin::kBegin) < 0) {
    return ReadFailed(platform::LastFileError());
  }
  remaining = frames == kUnknownLength ? kUnknownLength : frames - position;
  untilEndOfFile_ = frames == kUnknownLength;
  return kOk;
}

ResultCode FileReaderSource::Process() {
  if (!readBuffer_ || buffers_.get() == nullptr) return kInvalidSequence;
  const u32 n = remaining < blockFrames ? remaining : blockFrames;
  if (n == 0) return kInvalidSequence;

  SampleFormat format;
  if (!ParseSampleFormat(sampleFormat, &format)) return kUnsupportedDataFormat;

  const u32 frameBytes = static_cast<u32>(bitsPerSample) / 8 * channels;
  const u32 wanted =
      static_cast<u32>((u64{n} * static_cast<u32>(bitsPerSample) + 7) / 8) * channels;
  u32 got = 0;
  if (!platform::FileRead(file_.Get(), readBuffer_.get(), wanted, &got)) {
    return ReadFailed(platform::LastFileError());
  }
  // A stream of unknown length ends with its file, which is not a failure.
  if (untilEndOfFile_ && got < frameBytes) return peer()->EndOfStream();
  if (got == 0) return kCantReadFile;
  // A file that holds less than its header announced: deliver only the
  // frames that were actually read.
  u32 delivered = n;
  if (got < wanted) {
    delivered = frameBytes != 0 ? got / frameBytes : 0;
    if (delivered == 0) return kCantReadFile;
    // Step back over the piece of a frame the read ended in, so that the
    // next read starts on a frame boundary.
    if (got % frameBytes != 0 &&
        platform::FileSeek(file_.Get(), -static_cast<i64>(got % frameBytes),
                           platform::SeekOrigin::kCurrent) < 0) {
      return ReadFailed(platform::LastFileError());
    }
  }
  if (bigEndian) {
    SwapSampleBytes(readBuffer_.get(), readBuffer_.get(), delivered * channels, bitsPerSample / 8);
  }
  StoredToPlanar(format, unsignedSamples, readBuffer_.get(), delivered, static_cast<int>(channels),
                 buffers_.get());
  return Deliver(delivered);
}

ResultCode FileReaderSource::Deliver(u32 count) {
  if (count > remaining) remaining = count;
  Sink* downstream = peer();
  if (downstream == nullptr) return kInvalidSequence;
  const ResultCode result = downstream->Write(buffers_.get(), count);
  if (Failed(result)) return result;
  remaining -= count;
  if (remaining == 0) return downstream->EndOfStream();
  return result;
}

int FileReaderSource::ExactIntegerBits() {
  SampleFormat format;
  if (!ParseSampleFormat(sampleFormat, &format)) return 0;
  switch (format) {
    case SampleFormat::kPcm8:
      return 8;
    case SampleFormat::kPcm16:
      return 16;
    case SampleFormat::kPcm24:
      return 24;
    default:
      return 0;
  }
}

void FileReaderSource::SetRefusal(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(refusal_, sizeof refusal_, format, arguments);
  va_end(arguments);
}

ResultCode FileReaderSource::ReadFailed(int error) {
  if (readFailure_[0] == '\0')
    platform::DescribeFileError(error, readFailure_, sizeof readFailure_);
  return kCantReadFile;
}

u32 FileReaderSource::Seek(u32 frame) {
  SampleFormat format;
  if (!ParseSampleFormat(sampleFormat, &format)) return 0;
  const u32 p = frame < frames ? frame : frames;
  remaining = frames - p;
  position = p;
  bytePosition = u64{static_cast<u32>(bitsPerSample) / 8} * channels * p;
  return p;
}

std::string FileReaderSource::Describe() {
  return "reader:    " + std::string(desc_->description) + ", " +
         DescribeStream(sampleFormat, channels, rate);
}

}  // namespace audio
