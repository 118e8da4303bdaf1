// A test that runs with the plain rounding quantizer, so that integer samples
// survive a write and a read unchanged; the mode in force before comes back
// after the test.
#pragma once

#include <gtest/gtest.h>

#include "core/Quantizer.h"

namespace audio::test {

class RoundingQuantizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedMode_ = GetQuantizerMode();
    SetQuantizerMode(0);
  }
  void TearDown() override { SetQuantizerMode(savedMode_); }

 private:
  int savedMode_ = 1;
};

}  // namespace audio::test
