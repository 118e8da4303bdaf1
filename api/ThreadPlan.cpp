#include "api/ThreadPlan.h"

#include <new>
#include <thread>

#include "core/FileWriterSink.h"
#include "morphs/ReadAheadMorph.h"
#include "platform/UsableCores.h"

namespace audio {

int CoresOf(int threadBudget) {
  if (threadBudget >= 1) return threadBudget;
  return platform::UsableCores();
}

int ThreadPlan::Threads() const {
  return 1 + (readAheadBeforeWriter || readAheadAfterReader ? 1 : 0) + (decoderOnWorker ? 1 : 0);
}

std::string ThreadPlan::Describe() const {
  std::string what;
  if (readAheadBeforeWriter) what = "the stages before the writer run on a worker";
  if (readAheadAfterReader) what = "the reader runs on a worker";
  if (decoderOnWorker) {
    what += std::string(what.empty() ? "" : ", and ") + "the decoder decodes on a worker" +
            (what.empty() ? "" : " of its own");
  }
  if (what.empty()) what = "every stage runs on the calling thread";
  return "threads:   " + std::to_string(Threads()) + " (" + what + ")";
}

ThreadPlan PlanThreads(int cores, bool readerDecodesOnWorker, bool writerWantsReadAhead) {
  ThreadPlan plan;
  if (cores < 2) return plan;
  if (writerWantsReadAhead) {
    plan.readAheadBeforeWriter = true;
    // The decoder's own worker would be a third busy thread: only where a
    // third core runs it. On two it made MP3 to MP3 no faster and cost CPU.
    plan.decoderOnWorker = readerDecodesOnWorker && cores >= 3;
  } else if (readerDecodesOnWorker) {
    // A read-ahead as well would only compete with the two threads that
    // share the decoding.
    plan.decoderOnWorker = true;
  } else {
    plan.readAheadAfterReader = true;
  }
  return plan;
}

ResultCode ApplyThreadPlan(const ThreadPlan& plan, Source* reader, FileWriterSink* writer) {
  reader->DecodeOnWorker(plan.decoderOnWorker);
  if (!plan.readAheadBeforeWriter && !plan.readAheadAfterReader) return kOk;
  auto* readAhead = new (std::nothrow) ReadAheadMorph;
  if (readAhead == nullptr) return kOutOfMemory;
  if (plan.readAheadBeforeWriter) {
    InsertBefore(writer, readAhead);
  } else {
    InsertAfter(reader, readAhead);
  }
  return kOk;
}

}  // namespace audio
