// The main of every test program: the tests run in the scratch folder the
// build gave the program, wherever it is started from, so that running a test
// program by hand from the source tree leaves nothing there.
// AUDIO_TEST_KERNELS=baseline (or avx, avx512) runs every test of a program
// linked with the library's areas on that instruction set's kernel forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#if AUDIO_TEST_KERNEL_SET
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/KernelSet.h"
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::error_code error;
  std::filesystem::create_directories(AUDIO_TEST_WORK_DIR, error);
  std::filesystem::current_path(AUDIO_TEST_WORK_DIR, error);
  if (error) {
    std::fprintf(stderr, "cannot work in %s: %s\n", AUDIO_TEST_WORK_DIR, error.message().c_str());
    return 1;
  }
#if AUDIO_TEST_KERNEL_SET
  // Through the switch the tests themselves use, held for the whole run.
  std::unique_ptr<audio::ScopedKernelSet> kernels;
  if (const char* name = std::getenv("AUDIO_TEST_KERNELS")) {
    int count = 0;
    const audio::KernelSet* sets = audio::RunnableKernelSets(&count);
    for (int i = 0; i < count; ++i) {
      if (std::strcmp(name, audio::KernelSetName(sets[i])) == 0) {
        kernels = std::make_unique<audio::ScopedKernelSet>(sets[i]);
      }
    }
    if (!kernels) {
      std::fprintf(stderr, "AUDIO_TEST_KERNELS=%s: not a set this processor runs\n", name);
      return 1;
    }
  }
#endif
  return RUN_ALL_TESTS();
}
