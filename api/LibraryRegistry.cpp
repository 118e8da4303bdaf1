/*
 * Holds the library's single format registry: a function-local static, filled by a static
 * initializer when the library loads and emptied at exit.
 */
#include "api/LibraryRegistry.h"

#include <cstdlib>

#include "encoders/Mp2Format.h"
#include "encoders/Mp3Format.h"
#include "formats/au/AuFormat.h"
#include "formats/mpeg/MpegFormat.h"
#include "formats/wav/WavFormat.h"

namespace audio {
namespace {

FormatRegistry& Registry() {
  static FormatRegistry registry;
  return registry;
}

void FreeRegistryAtExit() {
  Registry().Clear();
}

// Fills the registry while the library loads, before any export can run.
struct RegistryInitializer {
  RegistryInitializer() {
    RegisterAllFormats(Registry());
    // Registered after Registry() has built the static, so Clear runs at exit before that
    // registry's destructor.
    std::atexit(FreeRegistryAtExit);
  }
};
const RegistryInitializer registryInitializer;

}  // namespace

void RegisterAllFormats(FormatRegistry& registry) {
  // Clearing first makes the result the same whatever the registry held before.
  registry.Clear();
  RegisterAuFormats(registry);
  RegisterMp2Writer(registry);
  RegisterMp3Writers(registry);
  RegisterMpegReaders(registry);
  RegisterWavFormats(registry);
}

const FormatRegistry& LibraryRegistry() {
  return Registry();
}

}  // namespace audio
