/*
 * Turns a reader's framed-stream description into the MPEG figures --info shows, each added twice:
 * as a name/value pair for the text and as a member of a JSON object. ReadMpegInfo rebuilds both
 * lists from scratch. MpegInfo::Json later wraps the collected members in braces, with the closing
 * brace at the caller's indentation. A system stream stops after its kind, and a stream without
 * frames stops after "elementary". Free-format streams skip the bit-rate and frame figures.
 */
#include "cli/MpegInfo.h"

#include <cstdio>

#include "cli/Text.h"

namespace audio::cli {
namespace {

// A fixed number of decimals; for example, Fixed(128.0, 3) gives "128.000".
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

// Each member already begins with a newline and six spaces of indentation, so the closing brace
// lands on its own line at `indent`.
std::string MpegInfo::Json(const std::string& indent) const {
  return "{" + json + "\n" + indent + "}";
}

bool ReadMpegInfo(FileReaderSource* reader, MpegInfo* info) {
  FramedStreamInfo stream;
  if (!reader->DescribeFramedStream(&stream)) return false;
  // Cleared so that a reused MpegInfo holds only this file's figures.
  info->text.clear();
  info->json.clear();
  const std::string inner = "\n      ";
  // Each figure under its name in the text and its key in the JSON.
  auto add = [&](const char* name, const char* key, const std::string& text,
                 const std::string& json) {
    info->text.emplace_back(name, text);
    // A comma goes before every member but the first, so the JSON has no trailing comma.
    if (!info->json.empty()) info->json += ",";
    info->json += inner + JsonString(key) + ": " + json;
  };
  if (stream.systemStream) {
    add("stream", "stream", "MPEG-1 system stream", JsonString("system"));
    return true;
  }
  add("stream", "stream", "elementary stream", JsonString("elementary"));
  // Without frames, nothing besides the stream's kind is known.
  if (!stream.framesFound) return true;
  add("version", "version", stream.version, JsonString(stream.version));
  add("layer", "layer", std::to_string(stream.layer), std::to_string(stream.layer));
  add("mode", "mode", stream.mode, JsonString(stream.mode));
  if (stream.freeFormat) {
    add("bit rate", "bitRate", "free format", JsonString("free"));
  } else {
    // The average is bytes × 8 / seconds / 1000. For example, 1,000,000 audio bytes over 2,646,000
    // samples at 44100 Hz is 60 s, which gives 133.333 kbit/s. A zero sample rate yields 0 seconds
    // and an average of 0.
    const double seconds =
        stream.sampleRate > 0 ? static_cast<double>(stream.audioSamples) / stream.sampleRate : 0.0;
    const double average =
        seconds > 0 ? static_cast<double>(stream.audioBytes) * 8 / seconds / 1000 : 0;
    // A constant rate is a JSON number; a varying one is the JSON string "VBR", so readers of the
    // report must accept either.
    if (stream.lowestKbps == stream.highestKbps) {
      add("bit rate", "bitRate", std::to_string(stream.lowestKbps) + " kbit/s",
          std::to_string(stream.lowestKbps));
    } else {
      add("bit rate", "bitRate", "VBR, average " + Fixed(average, 1) + " kbit/s",
          JsonString("VBR"));
    }
    // The text rounds to one decimal and the JSON to three.
    add("average bit rate", "averageBitRate", Fixed(average, 1) + " kbit/s", Fixed(average, 3));
    add("audio frames", "audioFrames", std::to_string(stream.audioFrames),
        std::to_string(stream.audioFrames));
  }
  const std::string kind = stream.gapHeaderKind;
  // Without a gap header, both figures read "none" in the text and null in the JSON.
  if (kind.empty()) {
    add("xing", "xing", "none", "null");
    add("gapless", "gapless", "none", "null");
  } else {
    std::string text = kind;
    std::string json = "{\"kind\": " + JsonString(kind);
    // A negative count is left out of both the text and the JSON.
    if (stream.gapHeaderFrames >= 0) {
      text += ", " + std::to_string(stream.gapHeaderFrames) + " frames";
      json += ", \"frames\": " + std::to_string(stream.gapHeaderFrames);
    }
    if (stream.gapHeaderBytes >= 0) {
      text += ", " + std::to_string(stream.gapHeaderBytes) + " bytes";
      json += ", \"bytes\": " + std::to_string(stream.gapHeaderBytes);
    }
    add("xing", "xing", text, json + "}");
    // The encoder delay and padding are shown only alongside a gap header.
    add("gapless", "gapless",
        "encoder delay " + std::to_string(stream.encoderDelay) + ", padding " +
            std::to_string(stream.padding),
        "{\"encoderDelay\": " + std::to_string(stream.encoderDelay) +
            ", \"padding\": " + std::to_string(stream.padding) + "}");
  }
  return true;
}

}  // namespace audio::cli
