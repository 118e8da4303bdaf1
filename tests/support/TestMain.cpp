// The main of every test program: the tests run in the scratch folder the
// build gave the program, wherever it is started from, so that running a test
// program by hand from the source tree leaves nothing there.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::error_code error;
  std::filesystem::create_directories(AUDIO_TEST_WORK_DIR, error);
  std::filesystem::current_path(AUDIO_TEST_WORK_DIR, error);
  if (error) {
    std::fprintf(stderr, "cannot work in %s: %s\n", AUDIO_TEST_WORK_DIR, error.message().c_str());
    return 1;
  }
  return RUN_ALL_TESTS();
}
