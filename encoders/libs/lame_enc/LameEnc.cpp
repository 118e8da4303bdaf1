// An MP3 encoder library with the BladeEnc interface, over libmp3lame. It
// reads both forms of the configuration record: the LAME form with constant,
// average or variable bit rates and the Xing/Info header, and the classic
// form with constant bit rates only.

#include <fcntl.h>
#include <lame/lame.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "encoders/BladeEncInterface.h"

// Gives the entry points C linkage and default visibility, so they are exported under their plain
// names.
#define BLADE_EXPORT extern "C" __attribute__((visibility("default")))

namespace audio {
namespace {

// One open encoder: the LAME context, the channel count derived from the mode, the samples per
// channel in one frame, the output byte bound reported to the caller, and whether a Xing/Info
// frame is wanted when the stream ends.
struct Stream {
  lame_global_flags* lame = nullptr;
  u32 channels = 0;
  u32 frameSamples = 0;
  // Passed to LAME as the output capacity on every encode and flush, so each output buffer the
  // caller passes must hold at least this many bytes.
  u32 outputSize = 0;
  bool vbrHeader = false;
};

// Handles are 32-bit, so streams live in a table and the handle is the slot
// number plus one.
std::mutex streamsLock;
// A closed stream leaves a null slot behind, so the handles of other streams keep their numbers.
// AddStream reuses the first empty slot.
std::vector<std::unique_ptr<Stream>> streams;

// Handle 0, a handle past the table and a closed slot all give null. The pointer is used after the
// lock is released, so a stream must not be closed while another call on it is running.
Stream* FindStream(BladeStream handle) {
  std::lock_guard<std::mutex> lock(streamsLock);
  if (handle == 0 || handle > streams.size()) return nullptr;
  return streams[handle - 1].get();
}

// For example, with slots [A, empty, C] the new stream goes to index 1 and gets handle 2. With no
// empty slot it is appended, and its handle is the new table size.
BladeStream AddStream(std::unique_ptr<Stream> stream) {
  std::lock_guard<std::mutex> lock(streamsLock);
  for (size_t i = 0; i < streams.size(); ++i) {
    if (!streams[i]) {
      streams[i] = std::move(stream);
      return static_cast<BladeStream>(i + 1);
    }
  }
  streams.push_back(std::move(stream));
  return static_cast<BladeStream>(streams.size());
}

// Moves ownership out and leaves the slot null for reuse. A second close of the same handle
// therefore finds nothing and reports an invalid handle.
std::unique_ptr<Stream> TakeStream(BladeStream handle) {
  std::lock_guard<std::mutex> lock(streamsLock);
  if (handle == 0 || handle > streams.size()) return nullptr;
  return std::move(streams[handle - 1]);
}

// The Xing/Info frame of the last stream drained on this thread, kept until
// beWriteVBRHeader: the caller closes the stream and the file before it asks
// for the header, and names only the file. A conversion runs on one thread,
// so concurrent conversions on other threads keep their own frame.
constexpr size_t kMaxTagFrame = 2880;
thread_local u8 pendingTag[kMaxTagFrame];
thread_local size_t pendingTagSize = 0;

// Discards LAME's error, debug and message output, so the library prints nothing.
void Silent(const char*, va_list) {}

// Maps a preset to LAME's algorithm quality, where 0 is slowest and best and 9 is fastest. Any
// preset not listed gets 5.
int QualityFromPreset(i32 preset) {
  switch (preset) {
    case kBladePresetLow:
      return 7;
    case kBladePresetHigh:
      return 2;
    case kBladePresetVeryHigh:
      return 0;
    default:
      return 5;
  }
}

// ABR and the old method get their own LAME modes. Every other value, including unknown ones, gets
// LAME's default VBR mode.
vbr_mode VbrModeFromMethod(i32 method) {
  switch (method) {
    case kBladeVbrAbr:
      return vbr_abr;
    case kBladeVbrOld:
      return vbr_rh;
    default:
      return vbr_default;
  }
}

// Sets only the flags and also returns the channel count and header choice. It fails for an
// unknown record kind, a LAME record too short to reach reserved, or a mode outside stereo..mono.
// lame_init_params checks the combination afterwards.
bool Configure(lame_global_flags* lame, const BladeConfig& config, u32* channels, bool* vbrHeader) {
  lame_set_errorf(lame, &Silent);
  lame_set_debugf(lame, &Silent);
  lame_set_msgf(lame, &Silent);
  lame_set_write_id3tag_automatic(lame, 0);

  // The classic form allows a constant bit rate only, writes no Xing/Info frame and keeps LAME's
  // default quality. Mono gives one channel and every other mode gives two. The mode value is
  // passed unchanged as LAME's MPEG_mode.
  if (config.configKind == kBladeConfigClassic) {
    const BladeClassicConfig& classic = config.classic;
    *channels = classic.mode == kBladeModeMono ? 1 : 2;
    *vbrHeader = false;
    lame_set_num_channels(lame, static_cast<int>(*channels));
    lame_set_in_samplerate(lame, static_cast<int>(classic.sampleRate));
    lame_set_out_samplerate(lame, static_cast<int>(classic.sampleRate));
    lame_set_mode(lame, static_cast<MPEG_mode>(classic.mode));
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, classic.bitRate);
    lame_set_extension(lame, classic.privateBit != 0);
    lame_set_error_protection(lame, classic.crc != 0);
    lame_set_copyright(lame, classic.copyright != 0);
    lame_set_original(lame, classic.original != 0);
    lame_set_bWriteVbrTag(lame, 0);
    return true;
  }
  if (config.configKind != kBladeConfigLame) return false;

  const BladeLameConfig& form = config.lame;
  // Every field read below lies before reserved, so this ensures that all of them fall inside the
  // size the caller declared.
  if (form.structSize < offsetof(BladeLameConfig, reserved)) return false;
  if (form.mode < kBladeModeStereo || form.mode > kBladeModeMono) return false;
  *channels = form.mode == kBladeModeMono ? 1 : 2;
  *vbrHeader = form.writeVbrHeader != 0;
  lame_set_num_channels(lame, static_cast<int>(*channels));
  lame_set_in_samplerate(lame, static_cast<int>(form.sampleRate));
  // An output rate of 0 keeps the input rate. For example, 44100 in with 0 out encodes at 44100.
  lame_set_out_samplerate(
      lame, static_cast<int>(form.outputRate != 0 ? form.outputRate : form.sampleRate));
  lame_set_mode(lame, static_cast<MPEG_mode>(form.mode));
  lame_set_quality(lame, QualityFromPreset(form.preset));
  // The high byte marks a deliberate quality as the low byte's complement.
  const int quality = form.quality & 0xFF;
  // For example, 0xFA05 sets quality 5, because 0xFA is the complement of 0x05. A plain 5 has high
  // byte 0, so the preset's quality stays.
  if (((form.quality >> 8) & 0xFF) == (~quality & 0xFF)) lame_set_quality(lame, quality);

  // With VBR off, bitRate is the constant rate in kbit/s. In the VBR modes it becomes the minimum,
  // and maxBitRate the ceiling, each applied only when it is non-zero.
  if (form.enableVbr == 0) {
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, static_cast<int>(form.bitRate));
  } else {
    lame_set_VBR(lame, VbrModeFromMethod(form.vbrMethod));
    if (form.vbrMethod == kBladeVbrAbr) {
      // The average is given in bit/s and LAME takes kbit/s. Integer division turns both 128000
      // and 128999 into 128.
      lame_set_VBR_mean_bitrate_kbps(lame, static_cast<int>(form.averageBitRate / 1000));
    } else {
      // Clamped to LAME's VBR levels 0..9, so -3 becomes 0 and 12 becomes 9.
      const int level = form.vbrQuality < 0 ? 0 : form.vbrQuality > 9 ? 9 : form.vbrQuality;
      lame_set_VBR_q(lame, level);
    }
    if (form.bitRate != 0) lame_set_VBR_min_bitrate_kbps(lame, static_cast<int>(form.bitRate));
    if (form.maxBitRate != 0) {
      lame_set_VBR_max_bitrate_kbps(lame, static_cast<int>(form.maxBitRate));
    }
  }
  lame_set_emphasis(lame, static_cast<int>(form.emphasis));
  lame_set_extension(lame, form.privateBit != 0);
  lame_set_error_protection(lame, form.crc != 0);
  lame_set_copyright(lame, form.copyright != 0);
  lame_set_original(lame, form.original != 0);
  // LAME reserves room for the Xing/Info frame at the start of the stream only when asked.
  // beDeinitStream fetches the frame's final content.
  lame_set_bWriteVbrTag(lame, *vbrHeader ? 1 : 0);
  lame_set_disable_reservoir(lame, form.disableReservoir != 0);
  lame_set_strict_ISO(lame, form.strictIso != 0);
  return true;
}

// A non-negative result is a byte count. -1 is LAME's "output buffer too small", and any other
// negative value is reported as invalid parameters. On failure the byte count is set to zero.
BladeError Encoded(int result, u32* outputBytes) {
  if (result < 0) {
    *outputBytes = 0;
    return result == -1 ? kBladeBufferTooSmall : kBladeInvalidParameters;
  }
  *outputBytes = static_cast<u32>(result);
  return kBladeOk;
}

// Loops because write may store only part of the data. EINTR retries, and a zero-byte write counts
// as failure so the loop cannot spin forever.
bool WriteAll(int file, const u8* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(file, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Whether the file starts with an MPEG audio frame header, where LAME put
// the frame that the Xing/Info frame replaces: kBladeOk when it does,
// kBladeInvalidFormat when it holds something else, and kBladeWriteFailed
// when it cannot be read back (an I/O error, or a file cut shorter than a
// header), since the header it owes is then lost.
BladeError StartsWithFrame(int file) {
  u8 head[2] = {};
  ssize_t n;
  do {
    // pread reads at offset 0 without moving the descriptor's file position.
    n = ::pread(file, head, sizeof head, 0);
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof head)) return kBladeWriteFailed;
  // An MPEG audio frame starts with eleven set sync bits: the whole first byte and the top three
  // bits of the second.
  return head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 ? kBladeOk : kBladeInvalidFormat;
}

}  // namespace
}  // namespace audio

using namespace audio;

// On success, samples is the interleaved count for one beEncodeChunk call (frameSamples times
// channels), and outputSize is the bytes each output buffer needs.
BLADE_EXPORT BladeError beInitStream(BladeConfig* config, u32* samples, u32* outputSize,
                                     BladeStream* handle) {
  if (config == nullptr || samples == nullptr || outputSize == nullptr || handle == nullptr) {
    return kBladeInvalidParameters;
  }
  // An allocation failure is reported as "no more handles" rather than as an exception across the
  // C boundary.
  std::unique_ptr<Stream> stream(new (std::nothrow) Stream);
  if (!stream) return kBladeNoMoreHandles;
  stream->lame = lame_init();
  if (stream->lame == nullptr) return kBladeNoMoreHandles;
  if (!Configure(stream->lame, *config, &stream->channels, &stream->vbrHeader) ||
      lame_init_params(stream->lame) < 0) {
    // Stream has no destructor of its own, so each failure path after lame_init must close the
    // LAME context itself.
    lame_close(stream->lame);
    return kBladeInvalidFormat;
  }
  // For MPEG-1, LAME reports 1152 samples per frame. A stereo caller then gets samples 2304 and an
  // outputSize of 1152*5/4+7200 = 8640 bytes.
  stream->frameSamples = static_cast<u32>(lame_get_framesize(stream->lame));
  // LAME's own bound for one call of frameSamples samples per channel.
  stream->outputSize = stream->frameSamples * 5 / 4 + 7200;
  *samples = stream->frameSamples * stream->channels;
  *outputSize = stream->outputSize;
  // Copied before the move, because stream is empty once AddStream has taken it.
  lame_global_flags* lame = stream->lame;
  *handle = AddStream(std::move(stream));
  if (*handle == 0) {
    lame_close(lame);
    return kBladeNoMoreHandles;
  }
  return kBladeOk;
}

// samples counts interleaved values, so 2304 stereo values give 1152 per channel, which must not
// exceed frameSamples. A count of 0 may come with null buffers.
BLADE_EXPORT BladeError beEncodeChunk(BladeStream handle, u32 samples, const i16* interleaved,
                                      u8* output, u32* outputBytes) {
  Stream* stream = FindStream(handle);
  if (stream == nullptr) return kBladeInvalidHandle;
  if (outputBytes == nullptr || (samples > 0 && (interleaved == nullptr || output == nullptr))) {
    return kBladeInvalidParameters;
  }
  const int perChannel = static_cast<int>(samples / stream->channels);
  if (static_cast<u32>(perChannel) > stream->frameSamples) return kBladeInvalidParameters;
  int result;
  if (stream->channels == 1) {
    // For one channel LAME reads only the left input, so the same buffer serves both arguments.
    result = lame_encode_buffer(stream->lame, interleaved, interleaved, perChannel, output,
                                static_cast<int>(stream->outputSize));
  } else {
    // LAME reads interleaved input without changing it, whatever the type says.
    result =
        lame_encode_buffer_interleaved(stream->lame, const_cast<short*>(interleaved), perChannel,
                                       output, static_cast<int>(stream->outputSize));
  }
  return Encoded(result, outputBytes);
}

// Here samples counts per channel, with separate left and right buffers. Right must be non-null
// even for mono. LAME takes these floats on the 16-bit sample scale.
BLADE_EXPORT BladeError beEncodeChunkFloatS16NI(BladeStream handle, u32 samples, const float* left,
                                                const float* right, u8* output, u32* outputBytes) {
  Stream* stream = FindStream(handle);
  if (stream == nullptr) return kBladeInvalidHandle;
  if (outputBytes == nullptr ||
      (samples > 0 && (left == nullptr || right == nullptr || output == nullptr))) {
    return kBladeInvalidParameters;
  }
  if (samples > stream->frameSamples) return kBladeInvalidParameters;
  const int result = lame_encode_buffer_float(stream->lame, left, right, static_cast<int>(samples),
                                              output, static_cast<int>(stream->outputSize));
  return Encoded(result, outputBytes);
}

BLADE_EXPORT BladeError beDeinitStream(BladeStream handle, u8* output, u32* outputBytes) {
  Stream* stream = FindStream(handle);
  if (stream == nullptr) return kBladeInvalidHandle;
  if (output == nullptr || outputBytes == nullptr) return kBladeInvalidParameters;
  // The stream stays in the table after the flush; only beCloseStream frees it.
  const int result = lame_encode_flush(stream->lame, output, static_cast<int>(stream->outputSize));
  // Cleared first, so a failed flush or a stream without a header leaves no frame from an earlier
  // stream on this thread.
  pendingTagSize = 0;
  if (result >= 0 && stream->vbrHeader) {
    const size_t size = lame_get_lametag_frame(stream->lame, pendingTag, sizeof pendingTag);
    // LAME returns the size it needs. When that exceeds the buffer nothing is kept, and
    // beWriteVBRHeader then refuses.
    if (size <= sizeof pendingTag) pendingTagSize = size;
  }
  return Encoded(result, outputBytes);
}

// Flushes without ending the stream, so the next track can continue on the same handle without a
// gap. No Xing/Info frame is fetched here.
BLADE_EXPORT BladeError beFlushNoGap(BladeStream handle, u8* output, u32* outputBytes) {
  Stream* stream = FindStream(handle);
  if (stream == nullptr) return kBladeInvalidHandle;
  if (output == nullptr || outputBytes == nullptr) return kBladeInvalidParameters;
  return Encoded(
      lame_encode_flush_nogap(stream->lame, output, static_cast<int>(stream->outputSize)),
      outputBytes);
}

BLADE_EXPORT BladeError beCloseStream(BladeStream handle) {
  std::unique_ptr<Stream> stream = TakeStream(handle);
  if (!stream) return kBladeInvalidHandle;
  // The context is closed after the table lock is released, and the Stream itself is freed when
  // stream goes out of scope.
  lame_close(stream->lame);
  return kBladeOk;
}

BLADE_EXPORT void beVersion(BladeVersion* version) {
  if (version == nullptr) return;
  // Zeroing first keeps homepage terminated, since strncpy copies at most one byte less than the
  // field holds.
  std::memset(version, 0, sizeof *version);
  lame_version_t lame = {};
  get_lame_version_numerical(&lame);
  version->libraryMajor = 1;
  version->libraryMinor = 0;
  version->engineMajor = static_cast<u8>(lame.major);
  version->engineMinor = static_cast<u8>(lame.minor);
  version->alphaLevel = static_cast<u8>(lame.alpha);
  version->betaLevel = static_cast<u8>(lame.beta);
  std::strncpy(version->homepage, get_lame_url(), sizeof version->homepage - 1);
}

// Uses the frame kept by the last beDeinitStream on the calling thread. It is consumed before the
// file is opened, so a second call fails even if this one does not succeed. The file is not
// created, so it must already exist.
BLADE_EXPORT BladeError beWriteVBRHeader(const char* path) {
  if (path == nullptr || pendingTagSize == 0) return kBladeInvalidParameters;
  const size_t size = pendingTagSize;
  pendingTagSize = 0;
  int file;
  do {
    file = ::open(path, O_RDWR | O_CLOEXEC);
  } while (file < 0 && errno == EINTR);
  // The header is due from here on: a file that cannot take it is damaged.
  if (file < 0) return kBladeWriteFailed;
  // Before overwriting, this confirms that the file still starts where LAME put the frame that
  // this header replaces.
  const BladeError head = StartsWithFrame(file);
  if (head != kBladeOk) {
    ::close(file);
    return head;
  }
  bool written = ::lseek(file, 0, SEEK_SET) == 0 && WriteAll(file, pendingTag, size);
  // A file system may report a failed write only when the file is closed.
  if (::close(file) != 0) written = false;
  return written ? kBladeOk : kBladeWriteFailed;
}

// Each exported function must have exactly the pointer type its callers load it as, so a signature
// change breaks the build here.
static_assert(std::is_same_v<decltype(&beInitStream), BeInitStreamFunction>);
static_assert(std::is_same_v<decltype(&beEncodeChunk), BeEncodeChunkFunction>);
static_assert(std::is_same_v<decltype(&beEncodeChunkFloatS16NI), BeEncodeChunkFloatS16NIFunction>);
static_assert(std::is_same_v<decltype(&beDeinitStream), BeDeinitStreamFunction>);
static_assert(std::is_same_v<decltype(&beCloseStream), BeCloseStreamFunction>);
static_assert(std::is_same_v<decltype(&beVersion), BeVersionFunction>);
static_assert(std::is_same_v<decltype(&beWriteVBRHeader), BeWriteVBRHeaderFunction>);
static_assert(std::is_same_v<decltype(&beFlushNoGap), BeFlushNoGapFunction>);
