/*
 * Turns planar float blocks from an upstream source into a file's stored samples and writes them
 * through a file handle it owns. Each step needs the state the one before it leaves. CheckFormat
 * fetches the upstream format and checks the channel count against the descriptor. Prepare picks a
 * quantizer and sizes a one-block output buffer from blockFrames, channels and the stored width.
 * GatherSamples may then widen that buffer to several blocks, and each Write converts, fixes
 * signedness and byte order, then writes or gathers; CloseOutput ends the file once, syncing only
 * when a process-wide flag allows it.
 */
#include "core/FileWriterSink.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/ByteOrder.h"
#include "core/ChannelBuffers.h"
#include "core/CopyQuantizer.h"
#include "core/G711.h"

namespace audio {
namespace {

constexpr const char* kWriterName = "File writer sink";

// Shared by every writer in the process and atomic so any thread may set it; true by default, so a
// complete output is synced before it is closed.
std::atomic<bool> gOutputSync{true};

}  // namespace

void FileWriterSink::SetOutputSync(bool sync) {
  gOutputSync.store(sync);
}

bool FileWriterSink::OutputSync() {
  return gOutputSync.load();
}

ResultCode FileWriterSink::CloseOutput(bool complete) {
  // Closing happens once: later calls return the first call's result without touching the handle
  // again.
  if (closed_) return closeResult_;
  closed_ = true;
  if (!file_.IsOpen()) return closeResult_;
  // Released from file_ so the handle is closed here only, and never again when file_ is
  // destroyed.
  const FileHandle file = file_.Release();
  // A stream (a pipe) has no stable storage to reach: syncing one fails.
  bool ok = !complete || !OutputSync() || streaming_ || platform::FileSync(file);
  // A failed close fails the output even when the sync succeeded or was skipped.
  if (!platform::FileClose(file)) ok = false;
  closeResult_ = ok ? kOk : kCantWriteFile;
  return closeResult_;
}

// Picks the writer's sub-format when none was asked for: null for a missing or empty list, else
// the PCM 16-bit entry when the list has one, else the middle entry.
const SubFormat* DefaultSubFormat(const SubFormat* list) {
  if (list == nullptr || list->name == nullptr) return nullptr;
  const SubFormat* pcm16 = FindSubFormat(list, kPcm16Name);
  if (pcm16 != nullptr) return pcm16;
  int count = 0;
  while (list[count].name != nullptr) ++count;
  // Five entries give index 2; four entries also give index 2, the upper of the two middle ones.
  return &list[count / 2];
}

namespace {

i32 FloatToPcm32(float x) {
  // Scales by 2^31: 0.5 becomes 1073741824, and the cast truncates toward zero.
  const double v = static_cast<double>(x) * 2147483648.0;
  // Any v that is not above -2^31 lands here, which includes -1.0 and negative infinity (both give
  // INT32_MIN) and NaN (the only value unequal to itself).
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;  // NaN stores as silence
  // 1.0 scales to 2^31, one past the largest i32, so it saturates here rather than overflowing the
  // cast.
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<i32>(v);
}

// The low 16 bits of each value, little-endian. SSE2 sign-extends the low
// halves so that the saturating pack keeps them as they are: eight values
// per step instead of a store each.
void StoreLe16Block(u8* out, const i32* values, u32 count) {
  u32 i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i + 4));
    // A value of 40000 (0x9C40) sign-extends to -25536, which the pack keeps, so its stored bytes
    // are still 0x40 0x9C.
    const __m128i packed = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(low, 16), 16),
                                           _mm_srai_epi32(_mm_slli_epi32(high, 16), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), packed);
  }
#endif
  // Handles the whole count without SSE2 and the last count % 8 values with it.
  for (; i < count; ++i) StoreLe16(out + 2 * i, static_cast<u16>(values[i]));
}

}  // namespace

namespace {

// `entry` when it is one of `list`'s own entries (compared by address, for
// the entry was resolved once against the descriptor), else null.
const SubFormat* OwnEntry(const SubFormat* list, const SubFormat* entry) {
  for (; list != nullptr && list->name != nullptr; ++list) {
    if (list == entry) return entry;
  }
  return nullptr;
}

}  // namespace

// desc must not be null, since its list is read here. A requested entry that is not in desc's
// list, such as kUnlistedSubFormat, leaves subFormat_ null.
FileWriterSink::FileWriterSink(FileHandle file, const char* path, const WriterSettings& settings,
                               const FileFormatDesc* desc)
    : PullSink(kWriterName),
      desc_(desc),
      file_(file),
      subFormat_(settings.subFormat != nullptr ? OwnEntry(desc->subFormats, settings.subFormat)
                                               : DefaultSubFormat(desc->subFormats)),
      quantizerMode_(settings.quantizerMode) {}

FileWriterSink::~FileWriterSink() = default;

// Caches the upstream format in this sink's fields; the getters below fetch it lazily once, while
// CheckFormat fetches it again each time it runs.
void FileWriterSink::FetchFormat() {
  const StreamFormat input = peer()->GetFormat();
  announcedFrames = input.frames;
  channels = static_cast<i32>(input.channels);
  rate = input.rate;
  blockFrames = input.blockFrames;
  formatFetched_ = true;
}

u32 FileWriterSink::GetAnnouncedFrames() {
  if (peer() == nullptr) return 0;
  if (!formatFetched_) FetchFormat();
  return announcedFrames;
}

u32 FileWriterSink::GetChannels() {
  if (peer() == nullptr) return 0;
  if (!formatFetched_) FetchFormat();
  return static_cast<u32>(channels);
}

u32 FileWriterSink::GetRate() {
  if (peer() == nullptr) return 0;
  if (!formatFetched_) FetchFormat();
  return rate;
}

const char* FileWriterSink::GetTag(int index) {
  // With tag writing off, text tags read as absent to the writer; other tags still come from the
  // upstream.
  if (tagWriting_ == TagWriting::kNone && IsTextTag(index)) return nullptr;
  return peer() != nullptr ? peer()->GetTag(index) : nullptr;
}

// Must run before Prepare, which sizes its buffer from the channels and blockFrames that
// FetchFormat sets here.
ResultCode FileWriterSink::CheckFormat() {
  if (peer() == nullptr) return kInvalidSequence;
  if (subFormatEntry() == nullptr) return kUnsupportedDataFormat;
  FetchFormat();
  if (channels < desc_->minChannels || channels > desc_->maxChannels) {
    return kUnsupportedChannelFormat;
  }
  return kOk;
}

// The upstream's exact integer width when the stored format is integer PCM at least that wide; 0
// otherwise. A 16-bit reader into PCM 24-bit gives 16, a 24-bit reader into PCM 16-bit gives 0,
// and a float reader gives 0.
int FileWriterSink::ExactCopyBits() {
  const std::optional<SampleFormat> stored = storedFormat();
  if (peer() == nullptr || !stored) return 0;
  const SampleFormat format = *stored;
  int bits;
  switch (format) {
    case SampleFormat::kPcm8:
    case SampleFormat::kPcm16:
    case SampleFormat::kPcm24:
    case SampleFormat::kPcm32:
      bits = SampleFormatBits(format);
      break;
    default:
      return 0;
  }
  const int exact = peer()->ExactIntegerBits();
  return exact > 0 && exact <= bits ? exact : 0;
}

ResultCode FileWriterSink::Prepare() {
  copyBits_ = ExactCopyBits();
  if (copyBits_ > 0) {
    // An exact copy needs no dither or rounding, so it replaces the configured quantizer mode.
    quantizer.reset(new (std::nothrow) CopyQuantizer(copyBits_));
    if (!quantizer) return kOutOfMemory;
  } else if (!CreateQuantizer(static_cast<u32>(channels), rate)) {
    return kOutOfMemory;
  }
  const std::optional<SampleFormat> stored = storedFormat();
  if (!stored) return kUnsupportedDataFormat;
  format_ = *stored;
  switch (format_) {
    case SampleFormat::kPcm8:
    case SampleFormat::kMuLaw:
    case SampleFormat::kALaw:
      bytesPerSample = 1;
      break;
    case SampleFormat::kPcm16:
      bytesPerSample = 2;
      break;
    case SampleFormat::kPcm24:
      bytesPerSample = 3;
      break;
    case SampleFormat::kPcm32:
    case SampleFormat::kFloat32:
      bytesPerSample = 4;
      break;
    case SampleFormat::kFloat64:
      bytesPerSample = 8;
      break;
  }
  outBuffer_.reset();
  gather_ = false;
  gathered_ = 0;
  // The block size comes from the upstream, ultimately from a file header.
  const u64 samples = u64{blockFrames} * static_cast<u32>(channels < 0 ? 0 : channels);
  const u64 bytes = samples * bytesPerSample;
  // For example, 4096 frames of 2 channels at 3 bytes make 24576 bytes. An empty block or one over
  // kMaxBlockBytes is reported as out of memory.
  if (bytes == 0 || bytes > kMaxBlockBytes) return kOutOfMemory;
  samplesPerBlock = static_cast<u32>(samples);
  outBuffer_.reset(new (std::nothrow) u8[static_cast<size_t>(bytes)]);
  blockBytes_ = bufferBytes_ = static_cast<u32>(bytes);
  return outBuffer_ ? kOk : kOutOfMemory;
}

// Needs Prepare's buffer first. A size of 100000 bytes with 24576-byte blocks gives 4 blocks, or
// 98304 bytes; fewer than two whole blocks keeps the one-block buffer unchanged.
ResultCode FileWriterSink::GatherSamples(u32 bytes) {
  if (!outBuffer_) return kInvalidSequence;
  // Whole blocks, at least two, or gathering gains nothing.
  const u32 blocks = bytes / blockBytes_;
  if (blocks < 2) return kOk;
  std::unique_ptr<u8[]> buffer(new (std::nothrow) u8[static_cast<size_t>(blocks) * blockBytes_]);
  if (!buffer) return kOutOfMemory;
  outBuffer_ = std::move(buffer);
  bufferBytes_ = blocks * blockBytes_;
  gathered_ = 0;
  gather_ = true;
  return kOk;
}

ResultCode FileWriterSink::FlushSamples() {
  const u32 size = gathered_;
  // Cleared before the write, so a failed write drops the gathered bytes rather than writing them
  // again later.
  gathered_ = 0;
  return WriteBytes(outBuffer_.get(), size);
}

ResultCode FileWriterSink::Write(float** input, u32 frames) {
  if (frames == 0) return kOk;
  // The buffer holds one block past what is gathered, so a longer call would overrun it.
  if (!outBuffer_ || frames > blockFrames) return kInvalidSequence;
  const int n = channels;
  // Gathered samples go behind the ones held; a block always fits.
  u8* const data = outBuffer_.get() + gathered_;
  u8* out = data;
  Quantizer* q = quantizer.get();

  switch (format_) {
    case SampleFormat::kPcm16:
      QuantizeInterleavedBlocks(q, input, frames, n, 16, [out](u32 i, const i32* v, u32 count) {
        StoreLe16Block(out + 2 * i, v, count);
      });
      break;
    case SampleFormat::kPcm8:
      QuantizeInterleaved(q, input, frames, n, 8,
                          [out](u32 i, i32 v) { out[i] = static_cast<u8>(v); });
      break;
    case SampleFormat::kPcm24:
      QuantizeInterleaved(q, input, frames, n, 24, [out](u32 i, i32 v) {
        u8* sample = out + 3 * i;
        sample[0] = static_cast<u8>(v);
        sample[1] = static_cast<u8>(v >> 8);
        sample[2] = static_cast<u8>(v >> 16);
      });
      break;
    case SampleFormat::kPcm32:
      // 32-bit integers bypass the quantizer: they are either the exact upstream integers or the
      // scaled, truncated floats of FloatToPcm32.
      for (u32 f = 0; f < frames; ++f) {
        for (int c = 0; c < n; ++c, out += 4) {
          const i32 v =
              copyBits_ > 0 ? ExactSample(input[c][f], copyBits_, 32) : FloatToPcm32(input[c][f]);
          StoreLe32(out, static_cast<u32>(v));
        }
      }
      break;
    case SampleFormat::kMuLaw:
      EncodeMuLaw(out, input, frames, n, q);
      break;
    case SampleFormat::kALaw:
      EncodeALaw(out, input, frames, n, q);
      break;
    case SampleFormat::kFloat32:
      for (u32 f = 0; f < frames; ++f) {
        for (int c = 0; c < n; ++c, out += 4) std::memcpy(out, &input[c][f], 4);
      }
      break;
    case SampleFormat::kFloat64:
      for (u32 f = 0; f < frames; ++f) {
        for (int c = 0; c < n; ++c, out += 8) {
          const double v = input[c][f];
          std::memcpy(out, &v, 8);
        }
      }
      break;
  }

  const u32 count = frames * static_cast<u32>(n);
  const bool integerFormat = format_ == SampleFormat::kPcm8 || format_ == SampleFormat::kPcm16 ||
                             format_ == SampleFormat::kPcm24 || format_ == SampleFormat::kPcm32;
  // Flips the sign bit of the most significant byte, which is still the last byte because the byte
  // swap comes after. For 8-bit samples, -1 (0xFF) becomes 0x7F, i.e. 127.
  if (unsignedSamples && integerFormat) {
    switch (bytesPerSample) {
      case 1:
        for (u32 i = 0; i < count; ++i) data[i] = static_cast<u8>(data[i] - 128);
        break;
      case 2:
        for (u32 i = 0; i < count; ++i) data[2 * i + 1] ^= 0x80;
        break;
      case 3:
        for (u32 i = 0; i < count; ++i) data[3 * i + 2] ^= 0x80;
        break;
      case 4:
        for (u32 i = 0; i < count; ++i) data[4 * i + 3] ^= 0x80;
        break;
      default:
        break;
    }
  }
  if (bigEndian) SwapSampleBytes(data, data, count, static_cast<int>(bytesPerSample));

  if (gather_) {
    writtenFrames += frames;
    gathered_ += count * bytesPerSample;
    // Written once another block might not fit.
    return bufferBytes_ - gathered_ < blockBytes_ ? FlushSamples() : kOk;
  }
  const ResultCode result = WriteBytes(data, count * bytesPerSample);
  if (Failed(result)) return result;
  // Counted only once the bytes are on the file, unlike the gathered path above.
  writtenFrames += frames;
  return kOk;
}

ResultCode FileWriterSink::WriteBytes(const void* data, u32 size) {
  if (size == 0) return kOk;
  u32 written = 0;
  // A short or empty write is a failure; no further attempt is made to write the rest.
  if (!platform::FileWrite(file_.Get(), data, size, &written) || written == 0) {
    return kCantWriteFile;
  }
  return written == size ? kOk : kCantWriteFile;
}

bool FileWriterSink::CreateQuantizer(u32 channelCount, u32 sampleRate) {
  // Frees the previous quantizer before its replacement is built, so the two never exist at once.
  quantizer.reset();
  quantizer = MakeQuantizer(quantizerMode_, channelCount, sampleRate);
  return quantizer != nullptr;
}

std::string FileWriterSink::Describe() {
  const std::optional<SampleFormat> format = storedFormat();
  std::string quantizing;
  const int copyBits = ExactCopyBits();
  // Mirrors Prepare's choice: an exact copy, stored floats and PCM 32-bit need no quantizer mode,
  // while the other formats, including mu-law and A-law, name theirs.
  if (copyBits > 0) {
    quantizing = "none, the " + std::to_string(copyBits) + "-bit samples are copied exactly";
  } else if (format == SampleFormat::kFloat32 || format == SampleFormat::kFloat64) {
    quantizing = "none, floats are stored";
  } else if (format == SampleFormat::kPcm32) {
    quantizing = "none, 32-bit samples are scaled and truncated";
  } else {
    const int mode = quantizerMode_;
    quantizing = "mode " + std::to_string(mode) + " (" + QuantizerModeName(mode) + ")";
  }
  // Asks the upstream afresh rather than using the cached fields, so it also works before
  // CheckFormat or without a peer.
  const StreamFormat input = peer() != nullptr ? peer()->GetFormat() : StreamFormat();
  return "quantizer: " + quantizing + "\nwriter:    " + desc_->description + ", " +
         DescribeStream(subFormat(), input.channels, input.rate);
}

}  // namespace audio
