// Decoders on several threads at once share the Layer III tables, which the
// first of them builds. Run alone (as the first test of a process) this also
// covers the first use of the tables from several threads at once.
//
// Under an older qemu's user-mode emulation of 32-bit wine (Debian 12's 7.2),
// two of these threads running at once break wine's own state (its server
// connection fails, then its stack checks fire) every time; the test script
// says so with AUDIO_TEST_EMULATED=1. There the threads run one after
// another: the tables and the outputs are still checked, and the concurrent
// start is left to the runs that execute the code natively or under qemu 10.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "DecoderFixtures.h"
#include "decoder/Layer3Tables.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

TEST(ConcurrentDecode, ThreadsStartingAtOnceDecodeAsOneThreadDoes) {
  const char* const names[] = {"l3-hecommon", "M2L3_noise", "l3-si_block", "l3-compl"};
  std::vector<std::vector<std::uint8_t>> streams;
  for (const char* name : names) streams.push_back(VectorBytes(name));

  constexpr int kThreads = 8;
  std::vector<DecodedStream> results(kThreads);
  std::vector<const Layer3Tables*> tables(kThreads);
  const bool oneAtATime = UnderEmulation();
  if (oneAtATime) std::cout << "emulated: the threads run one after another\n";
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        tables[t] = &GetLayer3Tables();
        results[t] = DecodeBytes(streams[t % 4]);
      });
      if (oneAtATime) threads.back().join();
    }
    for (std::thread& thread : threads) {
      if (thread.joinable()) thread.join();
    }
  }
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(names[t % 4]);
    EXPECT_EQ(tables[t], &GetLayer3Tables());
    const DecodedStream alone = DecodeBytes(streams[t % 4]);
    ASSERT_FALSE(alone.frameSamples.empty());
    EXPECT_EQ(results[t].frameSamples, alone.frameSamples);
    EXPECT_EQ(results[t].channels, alone.channels);
  }
}

}  // namespace
}  // namespace audio::test
