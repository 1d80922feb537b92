/*
 * Measures the peaks, integrated loudness and length of a sound, and reads WAVE files into the
 * interleaved float samples those measures work on. ReadWav turns a file into an Audio or a
 * failure; Measure takes any Audio and hands it to the helpers in the unnamed namespace. Loudness
 * comes from filtering each channel, summing the power over channels and averaging overlapping
 * blocks through two gates. The filters carry history from sample to sample, so samples must go in
 * time order.
 */
#include "tools/loudness/loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>

namespace loudness {
namespace {

// A second-order filter section (direct form I).
struct Biquad {
  // Coefficients are already divided by a0; these defaults pass the input through unchanged.
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double operator()(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older value must be moved before the newer one is overwritten, or both would hold the
    // same sample.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The two stages of the K-weighting at any rate: a high shelf of about +4 dB above 1.5 kHz
// (the head's effect) and a high-pass near 38 Hz (the weighting's low cut).
Biquad Shelf(double rate) {
  const double f0 = 1681.974450955533, g = 3.999843853973347, q = 0.7071752369554196;
  // The tangent makes up for the frequency warping of the bilinear transform, so the corner stays
  // at f0 at any rate.
  const double k = std::tan(std::numbers::pi * f0 / rate);
  // vh is the gain at the top of the band, 10^(4/20) or about 1.585; at zero frequency the
  // section's gain is 1.
  const double vh = std::pow(10.0, g / 20.0), vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1.0 + k / q + k * k;
  Biquad f;
  f.b0 = (vh + vb * k / q + k * k) / a0;
  f.b1 = 2.0 * (k * k - vh) / a0;
  f.b2 = (vh - vb * k / q + k * k) / a0;
  f.a1 = 2.0 * (k * k - 1.0) / a0;
  f.a2 = (1.0 - k / q + k * k) / a0;
  return f;
}

Biquad HighPass(double rate) {
  const double f0 = 38.13547087602444, q = 0.5003270373238773;
  const double k = std::tan(std::numbers::pi * f0 / rate);
  const double a0 = 1.0 + k / q + k * k;
  Biquad f;
  // These sum to zero, so a constant offset in the recording adds nothing to the loudness once the
  // filter settles.
  f.b0 = 1.0;
  f.b1 = -2.0;
  f.b2 = 1.0;
  f.a1 = 2.0 * (k * k - 1.0) / a0;
  f.a2 = (1.0 - k / q + k * k) / a0;
  return f;
}

double Db(double amplitude) {
  return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -std::numeric_limits<double>::infinity();
}

// Takes a power, hence 10 and not the 20 of Db: 0.1 gives -10.691. Silence gives minus infinity,
// which fails every gate.
double LoudnessOf(double meanSquare) {
  return meanSquare > 0.0 ? -0.691 + 10.0 * std::log10(meanSquare) : -std::numeric_limits<double>::infinity();
}

double IntegratedLoudness(const Audio& audio) {
  const std::size_t frames = audio.frames();
  const auto channels = static_cast<std::size_t>(audio.channels);
  // The K-weighted power of each channel, summed over channels (front channels weigh 1).
  std::vector<double> power(frames, 0.0);
  for (std::size_t c = 0; c < channels; ++c) {
    // New filters for each channel, so one channel's history does not leak into the next.
    Biquad shelf = Shelf(audio.sampleRate), cut = HighPass(audio.sampleRate);
    for (std::size_t i = 0; i < frames; ++i) {
      const double y = cut(shelf(audio.samples[i * channels + c]));
      power[i] += y * y;
    }
  }
  // Blocks of 0.4 s starting a quarter block apart: at 48000 Hz, 19200 frames every 4800. A sound
  // shorter than one block has no loudness.
  const auto block = static_cast<std::size_t>(std::llround(0.4 * audio.sampleRate));
  const std::size_t hop = block / 4;
  if (block == 0 || frames < block) return -std::numeric_limits<double>::infinity();
  // Running sums make each block's total a single subtraction, however long the block.
  std::vector<double> prefix(frames + 1, 0.0);
  for (std::size_t i = 0; i < frames; ++i) prefix[i + 1] = prefix[i] + power[i];
  std::vector<double> blocks;
  for (std::size_t start = 0; start + block <= frames; start += hop)
    blocks.push_back((prefix[start + block] - prefix[start]) / static_cast<double>(block));
  // Averages power, not decibels, over the blocks strictly above the threshold; 0 means none
  // passed.
  auto gatedMean = [&](double threshold) {
    double sum = 0.0;
    std::size_t n = 0;
    for (double z : blocks)
      if (LoudnessOf(z) > threshold) {
        sum += z;
        ++n;
      }
    return n ? sum / static_cast<double>(n) : 0.0;
  };
  const double ungated = gatedMean(-70.0);
  if (ungated <= 0.0) return -std::numeric_limits<double>::infinity();
  // The second gate lies 10 below the first result. With equal numbers of blocks at -20 and -50,
  // the first mean is about -23, the gate -33, and the result -20.
  return LoudnessOf(gatedMean(LoudnessOf(ungated) - 10.0));
}

// Four times oversampled with a windowed sinc (48 taps a phase): the peaks between samples.
double TruePeak(const Audio& audio) {
  constexpr int kFactor = 4, kTaps = 48;
  std::vector<double> kernel(kFactor * kTaps);
  for (int i = 0; i < kFactor * kTaps; ++i) {
    const double t = (i - (kFactor * kTaps - 1) / 2.0) / kFactor;
    const double sinc = t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
    // The half-step centres the window on the same point as the sinc, between coefficients 95 and
    // 96.
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / (kFactor * kTaps));
    kernel[static_cast<std::size_t>(i)] = sinc * w;
  }
  const std::size_t frames = audio.frames();
  const auto channels = static_cast<std::size_t>(audio.channels);
  double peak = 0.0;
  for (std::size_t c = 0; c < channels; ++c) {
    // Frames beyond either end read as silence. The index is signed because the filter reaches
    // back to i - 23.
    auto at = [&](std::ptrdiff_t i) {
      return i < 0 || static_cast<std::size_t>(i) >= frames ? 0.0 : audio.samples[static_cast<std::size_t>(i) * channels + c];
    };
    for (std::size_t i = 0; i < frames; ++i) {
      peak = std::max(peak, std::abs(static_cast<double>(audio.samples[i * channels + c])));
      for (int phase = 1; phase < kFactor; ++phase) {
        double y = 0.0;
        for (int k = 0; k < kTaps; ++k) {
          // Coefficients of one phase lie kFactor apart; the 48 of them meet frames i + 24 down to
          // i - 23.
          const int tap = k * kFactor + phase;
          y += kernel[static_cast<std::size_t>(tap)] * at(static_cast<std::ptrdiff_t>(i) + kTaps / 2 - k);
        }
        peak = std::max(peak, std::abs(y));
      }
    }
  }
  return peak;
}

template <class T>
T Read(const unsigned char* p) {
  // Copied because chunk fields need not be aligned for T. Bytes are taken in the machine's own
  // order, which matches WAVE on little-endian machines; the caller makes sure enough bytes
  // remain.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

Figures Measure(const Audio& audio) {
  Figures f;
  // Returns the default figures before anything divides by the rate.
  if (audio.channels <= 0 || audio.sampleRate <= 0) return f;
  float peak = 0.0f;
  for (float s : audio.samples) peak = std::max(peak, std::abs(s));
  f.samplePeakDb = Db(peak);
  f.truePeakDb = Db(TruePeak(audio));
  f.integratedLufs = IntegratedLoudness(audio);
  f.seconds = static_cast<double>(audio.frames()) / audio.sampleRate;
  return f;
}

engine::Result<Audio> ReadWav(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return engine::Fail("cannot open " + file.string());
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return engine::Fail(file.string() + " is not a WAVE file");
  int format = 0, bits = 0;
  Audio audio;
  // Points into `bytes`. Samples are decoded only after the walk, so the format chunk may also
  // follow the data.
  const unsigned char* data = nullptr;
  std::size_t dataBytes = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const unsigned char* chunk = bytes.data() + at;
    // A writer that never went back to fill in the sizes (a program killed mid-run) leaves
    // the data chunk's size at zero or too large: the data runs to the end of the file.
    std::size_t size = Read<std::uint32_t>(chunk + 4);
    const std::size_t left = bytes.size() - at - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && size <= left) {
      format = Read<std::uint16_t>(chunk + 8);
      audio.channels = Read<std::uint16_t>(chunk + 10);
      audio.sampleRate = static_cast<int>(Read<std::uint32_t>(chunk + 12));
      bits = Read<std::uint16_t>(chunk + 22);
      // The extensible format keeps the real format code in the first two bytes of its sub-format
      // field.
      if (format == 0xFFFE && size >= 40) format = Read<std::uint16_t>(chunk + 32);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (size == 0 || size > left) size = left;
      data = chunk + 8;
      dataBytes = size;
    }
    // Chunks are padded to an even length: a size of 5 moves on by 14 bytes, header included.
    at += 8 + size + (size & 1);
  }
  const bool integer = format == 1 && (bits == 16 || bits == 24 || bits == 32);
  const bool floating = format == 3 && bits == 32;
  if (!data || audio.channels <= 0 || audio.sampleRate <= 0 || !(integer || floating))
    return engine::Fail(file.string() + ": only 16, 24 or 32 bit PCM or 32 bit float WAVE files are read");
  const std::size_t width = static_cast<std::size_t>(bits) / 8;
  // Rounds down to whole frames: 10 bytes of 16 bit stereo give 4 samples, and the last 2 bytes
  // are dropped.
  const std::size_t count = dataBytes / width / static_cast<std::size_t>(audio.channels) * static_cast<std::size_t>(audio.channels);
  audio.samples.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* p = data + i * width;
    // Integers are scaled so the lowest value becomes -1. The 24 bit case builds the number in the
    // top three bytes, then shifts down to spread the sign: FF FF FF becomes -1 before scaling.
    float v = 0.0f;
    if (floating) v = Read<float>(p);
    else if (bits == 16) v = static_cast<float>(Read<std::int16_t>(p)) / 32768.0f;
    else if (bits == 24) v = static_cast<float>(static_cast<std::int32_t>((p[0] << 8) | (p[1] << 16) | (p[2] << 24)) >> 8) / 8388608.0f;
    else v = static_cast<float>(static_cast<double>(Read<std::int32_t>(p)) / 2147483648.0);
    audio.samples[i] = v;
  }
  return audio;
}

}  // namespace loudness
