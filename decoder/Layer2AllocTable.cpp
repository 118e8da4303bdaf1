/*
 * Describes the five Layer II allocation tables as runs of subbands that share an allocation field
 * width and a list of step counts, and expands a chosen table into a full 32 x 16 entry grid.
 * ChooseLayer2AllocTable maps version, bit rate per channel and sample rate to a table id.
 * BuildLayer2AllocTable zeroes the grid, then writes code 0 (the field width) and codes 1 to
 * stepCount for every subband in the runs. Subbands and codes outside the runs keep steps 0. The C
 * and D arrays are indexed by the class that EntryForSteps assigns.
 */
#include "decoder/Layer2AllocTable.h"

#include <cstring>

namespace audio {
namespace {

// A run of subbands sharing one allocation field width and one list of step
// counts for the codes 1, 2, 3, ...
struct SubbandRange {
  int first;
  int last;
  int fieldWidth;
  const u32* steps;
  int stepCount;
};

constexpr u32 kStepsA[] = {3,    7,    15,   31,   63,    127,   255,  511,
                           1023, 2047, 4095, 8191, 16383, 32767, 65535};
constexpr u32 kStepsB[] = {3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 65535};
constexpr u32 kStepsC[] = {3, 5, 7, 9, 15, 31, 65535};
constexpr u32 kStepsD[] = {3, 5, 65535};
constexpr u32 kStepsE[] = {3,   5,    9,    15,   31,   63,    127,  255,
                           511, 1023, 2047, 4095, 8191, 16383, 32767};
constexpr u32 kStepsF[] = {3, 5, 9, 15, 31, 63, 127};
constexpr u32 kStepsG[] = {3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383};
constexpr u32 kStepsH[] = {3, 5, 9};

// Expands to the list and its element count, so each range's stepCount always matches its list.
#define STEPS(s) s, static_cast<int>(sizeof(s) / sizeof(s[0]))

// Each list holds 2^fieldWidth - 1 step counts (15 for width 4, 7 for width 3, 3 for width 2), so
// every nonzero code the field can hold names a quantiser and never runs past entry[sb][15].
constexpr SubbandRange kTable0[] = {{0, 2, 4, STEPS(kStepsA)},
                                    {3, 10, 4, STEPS(kStepsB)},
                                    {11, 22, 3, STEPS(kStepsC)},
                                    {23, 26, 2, STEPS(kStepsD)}};
constexpr SubbandRange kTable1[] = {{0, 2, 4, STEPS(kStepsA)},
                                    {3, 10, 4, STEPS(kStepsB)},
                                    {11, 22, 3, STEPS(kStepsC)},
                                    {23, 26, 2, STEPS(kStepsD)},
                                    {27, 29, 2, STEPS(kStepsD)}};
constexpr SubbandRange kTable2[] = {{0, 1, 4, STEPS(kStepsE)}, {2, 7, 3, STEPS(kStepsF)}};
constexpr SubbandRange kTable3[] = {{0, 1, 4, STEPS(kStepsE)}, {2, 11, 3, STEPS(kStepsF)}};
constexpr SubbandRange kTable4[] = {
    {0, 3, 4, STEPS(kStepsG)}, {4, 10, 3, STEPS(kStepsF)}, {11, 29, 2, STEPS(kStepsH)}};

#undef STEPS

struct TableDesc {
  const SubbandRange* ranges;
  int rangeCount;
  i32 subbandLimit;
};

// Each subbandLimit is one past the last subband of the table's final run, for example 27 for
// table 0, whose last run ends at 26.
constexpr TableDesc kTables[kLayer2AllocTableCount] = {
    {kTable0, 4, 27}, {kTable1, 5, 30}, {kTable2, 2, 8}, {kTable3, 2, 12}, {kTable4, 3, 30}};

// Class (row of the requantisation table) and codeword layout of a step count.
Layer2AllocEntry EntryForSteps(u32 steps) {
  // The grouped cases fit three samples into one codeword: 3^3 = 27 codes in 5 bits, 5^3 = 125 in
  // 7 bits and 9^3 = 729 in 10 bits. Classes 0 to 3 go to 3, 5, 7 and 9 steps.
  switch (steps) {
    case 3:
      return {3, 5, 1, 0};
    case 5:
      return {5, 7, 1, 1};
    case 9:
      return {9, 10, 1, 3};
    case 7:
      return {7, 3, 3, 2};
    default: {
      // 2^n - 1 steps, n = 4 to 16, coded in n bits: classes 4 to 16.
      u32 bits = 0;
      while ((1u << bits) - 1 < steps) ++bits;
      return {steps, bits, 3, bits};
    }
  }
}

}  // namespace

// Row order follows the classes from EntryForSteps: 3, 5, 7 and 9 steps, then 15 up to 65535
// steps.
const double kLayer2QuantC[17] = {
    1.33333333333, 1.6,           1.14285714286, 1.77777777777, 1.06666666666, 1.03225806452,
    1.01587301587, 1.00787401575, 1.00392156863, 1.00195694716, 1.00097751711, 1.00048851979,
    1.00024420024, 1.00012208522, 1.00006103888, 1.00003051851, 1.00001525902};
const double kLayer2QuantD[17] = {
    0.5,           0.5,           0.25,          0.5,           0.125,        0.0625,
    0.03125,       0.015625,      0.0078125,     0.00390625,    0.001953125,  0.0009765625,
    0.00048828125, 0.00024414063, 0.00012207031, 0.00006103516, 0.00003051758};

// A version other than 3 always gets table 4. For example 44100 Hz at 64 kbps stereo gives 32 kbps
// per channel and 44 kHz, which is neither 48 nor 32, so it takes table 2.
int ChooseLayer2AllocTable(i32 version, i32 bitrateKbps, i32 channels, i32 sampleRateHz) {
  if (version != 3) return 4;
  // A channel count of 0 or below divides by 1 instead.
  const i32 perChannel = bitrateKbps / (channels > 0 ? channels : 1);
  const i32 khz = sampleRateHz / 1000;
  if (khz == 48) return perChannel >= 56 ? 0 : (perChannel <= 48 ? 2 : 3);
  if (perChannel >= 56 && perChannel <= 80) return 0;
  if (perChannel >= 96) return 1;
  if (khz == 32) return 3;
  return perChannel <= 48 ? 2 : 3;
}

i32 BuildLayer2AllocTable(int id, Layer2AllocTable* table) {
  std::memset(table, 0, sizeof(*table));
  // An out-of-range id leaves the whole grid zeroed and reports a limit of 0.
  if (id < 0 || id >= kLayer2AllocTableCount) return 0;
  const TableDesc& desc = kTables[id];
  for (int r = 0; r < desc.rangeCount; ++r) {
    const SubbandRange& range = desc.ranges[r];
    for (int sb = range.first; sb <= range.last; ++sb) {
      // For code 0, bits carries the width of the allocation field that Decode reads for this
      // subband.
      table->entry[sb][0] = {0, static_cast<u32>(range.fieldWidth), 0, 0};
      for (int code = 1; code <= range.stepCount; ++code) {
        table->entry[sb][code] = EntryForSteps(range.steps[code - 1]);
      }
    }
  }
  return desc.subbandLimit;
}

}  // namespace audio
