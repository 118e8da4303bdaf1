#include "api/ConversionPlanner.h"

#include <cerrno>

#include "api/ChainBuilder.h"
#include "core/FileReaderSource.h"
#include "core/FileWriterSink.h"
#include "core/Morph.h"
#include "platform/FileIdentity.h"

namespace audio {
namespace {

// Splits a stage's description into its lines; an empty one has none.
void AppendLines(const std::string& text, std::vector<std::string>* lines) {
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines->push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// One line per stage, from the reader to the writer, then the threads.
std::vector<std::string> DescribeChain(FileReaderSource* reader, FileWriterSink* writer,
                                       const ThreadPlan& plan) {
  std::vector<std::string> lines;
  Source* stage = reader;
  AppendLines(stage->Describe(), &lines);
  while (stage->peer() != nullptr && stage->peer() != writer) {
    stage = stage->peer()->GetSourceFace();
    if (stage == nullptr) break;
    AppendLines(stage->Describe(), &lines);
  }
  AppendLines(writer->Describe(), &lines);
  lines.push_back(plan.Describe());
  return lines;
}

// Builds the chain between a parsed reader and a created writer, adds the
// tool's stage and runs it.
[[nodiscard]] ResultCode BuildAndRun(FileReaderSource* reader, FileWriterSink* writer,
                                     const ConversionRequest& request, const ConversionHooks* hooks,
                                     ConversionDetails* details) {
  ResultCode result = BuildChain(reader, writer, request.channels, request.rate);
  if (Failed(result)) return result;
  const ThreadPlan plan = PlanThreads(CoresOf(request.threadBudget), reader->CanDecodeOnWorker(),
                                      writer->WantsInputReadAhead());
  result = ApplyThreadPlan(plan, reader, writer);
  if (Failed(result)) return result;
  if (hooks != nullptr && hooks->stageAfterReader) {
    Morph* stage = hooks->stageAfterReader(*reader);
    if (stage == nullptr) return kOutOfMemory;
    InsertAfter(reader, stage);
  }
  if (hooks != nullptr && hooks->stageBeforeWriter) {
    Morph* stage = hooks->stageBeforeWriter(*reader);
    if (stage == nullptr) return kOutOfMemory;
    InsertBefore(writer, stage);
  }
  if (hooks != nullptr && hooks->chainDescribed) {
    hooks->chainDescribed(DescribeChain(reader, writer, plan));
  }
  errno = 0;
  result = writer->Run();
  int runErrno = errno;
  // The output is written only once it is on stable storage and closed
  // without an error; a failed one is not worth flushing.
  const ResultCode closed = writer->CloseOutput(Succeeded(result));
  if (Succeeded(result) && Failed(closed)) {
    result = closed;
    runErrno = errno;
  }
  if (details != nullptr) details->runErrno = runErrno;
  return result;
}

}  // namespace

ResultCode RunConversion(const FormatRegistry& registry, const ConversionRequest& request,
                         const ConversionHooks* hooks, ConversionDetails* details) {
  platform::ScopedFile stream(request.outStream);
  if (request.inPath == nullptr || request.outPath == nullptr) return kInvalidParameter;
  FileReaderSource* reader = nullptr;
  FileWriterSink* writer = nullptr;

  ResultCode result = registry.OpenSource(&reader, request.inPath, request.readerIndex);
  if (Succeeded(result)) {
    result = reader->Open();
    if (Failed(result) && details != nullptr) details->refusal = reader->refusal();
    if (Succeeded(result) && details != nullptr && reader->announcedFrames() != 0) {
      details->announcedFrames = reader->announcedFrames();
      details->foundFrames = reader->frames;
      details->inputRate = reader->rate;
    }
  }
  std::string openPath = request.outPath;
  if (Succeeded(result) && hooks != nullptr && hooks->beforeOutput) {
    result = hooks->beforeOutput(&openPath);
  }
  // Creating the output truncates it; when it is the input under any name or
  // link, that would destroy the file being converted.
  // A stream's path only names its type.
  if (Succeeded(result) && !stream.IsOpen() &&
      platform::IsSameExistingFile(request.inPath, request.outPath)) {
    result = kCantCreateFile;
  }
  // The output's name chooses the writer, whatever the file opened is called.
  const FileFormatDesc* writerDesc = request.writer;
  if (Succeeded(result) && writerDesc == nullptr) {
    result = registry.WriterAt(request.outPath, kAutoFormat, &writerDesc);
  }
  WriterSettings settings;
  settings.subFormat = request.subFormat;
  settings.quantizerMode = request.quantizerMode;
  if (Succeeded(result) && stream.IsOpen()) {
    result = OpenStreamWriter(&writer, writerDesc, stream.Release(), request.outPath, settings);
  } else if (Succeeded(result)) {
    result = OpenWriter(&writer, writerDesc, openPath.c_str(), settings);
  }
  if (Succeeded(result)) SetWriterTags(writer, request.tags);
  bool linked = false;
  if (Succeeded(result)) {
    result = BuildAndRun(reader, writer, request, hooks, details);
    linked = writer->peer() != nullptr;
  }
  if (result == kCantReadFile && reader != nullptr && details != nullptr) {
    details->readFailure = reader->readFailure();
  }

  if (linked) {
    writer->Release();  // destroys every stage of the chain, the reader last
  } else {
    if (writer != nullptr) writer->Release();
    if (reader != nullptr) reader->Release();
  }
  return result;
}

}  // namespace audio
