#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/result.h"

namespace loudness {

// Interleaved samples in [-1, 1], as a WAV file holds them.
struct Audio {
  int channels = 0;
  int sampleRate = 0;
  std::vector<float> samples;
  std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// The figures a mix is judged by on a phone's store: the integrated loudness (ITU-R BS.1770,
// K-weighted, gated at -70 LUFS and 10 LU under the ungated level, in 400 ms blocks that
// overlap by three quarters), the true peak (the signal between the samples, four times
// oversampled) and the highest sample. Silence reads as -inf.
struct Figures {
  double integratedLufs = 0.0;
  double truePeakDb = 0.0;
  double samplePeakDb = 0.0;
  double seconds = 0.0;
};

Figures Measure(const Audio& audio);

// Reads a RIFF WAVE file of 16, 24 or 32 bit integers or 32 bit floats (plain or extensible).
// The reason when the file cannot be read or holds another format.
engine::Result<Audio> ReadWav(const std::filesystem::path& file);

}  // namespace loudness
