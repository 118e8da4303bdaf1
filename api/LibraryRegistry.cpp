#include "api/LibraryRegistry.h"

#include <cstdlib>

namespace audio {
namespace {

void FreeRegistryAtExit() { GlobalRegistry().Clear(); }

// Fills the registry while the library loads, before any export can run.
struct RegistryInitializer {
  RegistryInitializer() {
    RegisterAllFormats(GlobalRegistry());
    std::atexit(FreeRegistryAtExit);
  }
};
const RegistryInitializer registryInitializer;

}  // namespace

void RegisterAllFormats(FormatRegistry& registry) {
  registry.Clear();
}

const FormatRegistry& LibraryRegistry() { return GlobalRegistry(); }

}  // namespace audio
