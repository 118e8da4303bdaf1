/*
 * Decodes MPEG audio from a file on disk, from its first byte to its last, and reads a conformance
 * vector's bit stream by name from the test data's vectors folder.
 */
#include "DecoderFixtures.h"

#include "formats/mpeg/FileBitStream.h"
#include "platform/File.h"
#include "support/TestSupport.h"

namespace audio::test {

DecodedStream DecodeFile(const std::string& path, bool withBuffers) {
  platform::ScopedFile file(platform::OpenFileForReading(path.c_str()));
  // A file that cannot be opened yields an empty DecodedStream: no channels, no frames, and
  // Length() 0.
  if (!file.IsOpen()) return {};
  const auto size = static_cast<u32>(platform::FileSize(file.Get()));
  FileBitStream input(file.Get(), 0, size);
  MpegAudioDecoder decoder(&input);
  return DecodeAll(decoder, withBuffers);
}

}  // namespace audio::test

namespace audio::test {

std::vector<std::uint8_t> VectorBytes(const std::string& name) {
  return ReadWholeFile(DataPath("vectors/" + name + ".bit"));
}

}  // namespace audio::test
