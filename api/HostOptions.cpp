/*
 * Turns the host's AudioOptions into HostOptions and picks the writer for an output, with any
 * failure worded through `reason`. ReadHostOptions checks the structure's size and then each
 * field's range before it copies anything over the defaults. ChooseWriter asks ChooseWriterFor,
 * then turns each misfit into a message that lists what the writers take. ReadHostRequest runs the
 * two in that order, skips the choice when the options are bad, and records a failure as the
 * thread's last reason.
 */
#include "api/HostOptions.h"

#include "api/LastReason.h"

namespace audio {
ResultCode ReadHostOptions(const AudioOptions* options, HostOptions* read, std::string* reason) {
  *read = HostOptions();
  if (options == nullptr) return kOk;
  // A `size` below this library's structure means later fields may lie outside what the caller
  // passed, so no field is read before this check.
  if (options->size < static_cast<int>(sizeof(AudioOptions))) {
    *reason = "AudioOptions.size is " + std::to_string(options->size) + "; this library needs " +
              std::to_string(sizeof(AudioOptions));
    return kInvalidParameter;
  }
  if (options->rate < 0) {
    *reason = "AudioOptions.rate is negative";
    return kInvalidParameter;
  }
  if (options->channels < 0) {
    *reason = "AudioOptions.channels is negative";
    return kInvalidParameter;
  }
  if (options->threads < 0) {
    *reason = "AudioOptions.threads is negative";
    return kInvalidParameter;
  }
  // -1 is accepted because it is HostOptions' own default for quantizer; only lower values are
  // refused.
  if (options->quantizer < -1) {
    *reason = "AudioOptions.quantizer is below -1";
    return kInvalidParameter;
  }
  // A null string keeps the empty default, which leaves the choice to the writer or to the
  // extension.
  if (options->format != nullptr) read->format = options->format;
  if (options->writer != nullptr) read->writer = options->writer;
  // Negative rates were refused above, so the cast to u32 keeps the value.
  read->rate = static_cast<u32>(options->rate);
  read->channels = options->channels;
  read->quantizer = options->quantizer;
  read->threads = options->threads;
  read->progress = options->progress;
  read->user = options->user;
  return kOk;
}

ResultCode ChooseWriter(const HostOptions& options, const std::string& output, WriterChoice* choice,
                        std::string* reason) {
  *choice = ChooseWriterFor(output, options.writer, options.format);
  // Used only in the messages below.
  const std::string extension = PathExtension(output.c_str());
  switch (choice->misfit) {
    case WriterMisfit::kNone:
      return kOk;
    case WriterMisfit::kNoWriterNamed:
      *reason = "no writer of ." + extension + " output has \"" + options.writer +
                "\" in its description; the writers are " + QuotedDescriptions(choice->writers);
      return kInvalidParameter;
    case WriterMisfit::kManyWritersNamed:
      *reason = "\"" + options.writer + "\" fits " + std::to_string(choice->named.size()) +
                " writers; give more of " + QuotedDescriptions(choice->writers);
      return kInvalidParameter;
    // Goes on to the sub-format messages after the switch.
    case WriterMisfit::kNoSubFormat:
      break;
  }
  // When a writer was named, only that writer is blamed and its own sub-formats are listed.
  // Otherwise every writer of the extension is listed with what it takes.
  if (!choice->named.empty()) {
    *reason = "the writer \"" + DescriptionOf(choice->named.front()) + "\" has no \"" +
              options.format + "\"; it takes " + QuotedSubFormats(choice->named.front());
    return kUnsupportedDataFormat;
  }
  *reason = "no writer of ." + extension + " output has \"" + options.format + "\"";
  for (const int writer : choice->writers) {
    *reason += "; \"" + DescriptionOf(writer) + "\" takes " + QuotedSubFormats(writer);
  }
  return kUnsupportedDataFormat;
}

ResultCode ReadHostRequest(const AudioOptions* options, const std::string& output,
                           HostRequest* request) {
  std::string reason;
  ResultCode result = ReadHostOptions(options, &request->options, &reason);
  // The writer is chosen only after the options read cleanly, and `reason` holds the message of
  // whichever step failed.
  if (Succeeded(result)) result = ChooseWriter(request->options, output, &request->writer, &reason);
  // Fail records only failures, so a success passes through with no reason set.
  return Fail(result, reason);
}

}  // namespace audio
