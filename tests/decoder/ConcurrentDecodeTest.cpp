// Decoders on several threads at once share the Layer III tables, which the
// first of them builds. Run alone (as the first test of a process) this also
// covers the first use of the tables from several threads at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "DecoderFixtures.h"
#include "decoder/Layer3Tables.h"

namespace audio::test {
namespace {

TEST(ConcurrentDecode, ThreadsStartingAtOnceDecodeAsOneThreadDoes) {
  const char* const names[] = {"l3-hecommon", "M2L3_noise", "l3-si_block", "l3-compl"};
  std::vector<std::vector<std::uint8_t>> streams;
  for (const char* name : names) streams.push_back(VectorBytes(name));

  constexpr int kThreads = 8;
  std::vector<DecodedStream> results(kThreads);
  std::vector<const Layer3Tables*> tables(kThreads);
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        tables[t] = &GetLayer3Tables();
        results[t] = DecodeBytes(streams[t % 4]);
      });
    }
    for (std::thread& thread : threads) thread.join();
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
