#include "encoders/EncoderResampling.h"

#include <new>

namespace audio {
bool ResampleForEncoder(FileWriterSink* writer, u32 encoderRate,
                        std::unique_ptr<ResamplingMorph>* resampler) {
  resampler->reset();
  if (encoderRate == writer->rate) return true;
  resampler->reset(new (std::nothrow)
                       ResamplingMorph(encoderRate, ResamplingMorph::kConversionQuality));
  if (!*resampler) return false;
  InsertBefore(writer, resampler->get());
  writer->CheckFormat();  // caches the resampler's rate; the format was checked before
  return true;
}

}  // namespace audio
