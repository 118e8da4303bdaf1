// Which stages of a conversion run on worker threads, decided once per
// conversion from what it converts and how many cores it may keep busy.
#pragma once

#include <string>

#include "core/ResultCode.h"

namespace audio {

class Source;
class FileWriterSink;

// A thread budget meaning every core of the machine.
constexpr int kAllCores = 0;

// The cores a budget stands for: kAllCores (or any value below 1) is the
// machine's core count, at least 1.
int CoresOf(int threadBudget);

struct ThreadPlan {
  // Everything before the writer runs on a worker (a read-ahead morph in
  // front of the writer): the writer does most of the work.
  bool readAheadBeforeWriter = false;
  // The reader alone runs on a worker (a read-ahead morph after it).
  bool readAheadAfterReader = false;
  // The reader decodes on a worker of its own while the calling thread
  // finishes its frames and runs the rest of the chain.
  bool decoderOnWorker = false;

  // The threads the conversion keeps busy, the calling one included.
  int Threads() const;
  // "threads:   2 (the reader runs on a worker)", for the chain description.
  std::string Describe() const;
};

// One core runs the whole chain on the calling thread. With more, a writer
// that does most of the work gets everything before it on a worker (and a
// reader that can share its decoding shares it too); otherwise a reader that
// can share its decoding does, and any other reader runs on a worker.
ThreadPlan PlanThreads(int cores, bool readerDecodesOnWorker, bool writerWantsReadAhead);

// Puts the plan into a built chain: the read-ahead morphs, and the reader's
// own worker from its Start on.
[[nodiscard]] ResultCode ApplyThreadPlan(const ThreadPlan& plan, Source* reader,
                                         FileWriterSink* writer);

}  // namespace audio
