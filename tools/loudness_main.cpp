// loudness FILE.wav: the integrated loudness, true peak and sample peak of a mix, one line
// each ("integrated -16.2 LUFS"), as scripts/listen prints them. Exit 2 when the file
// cannot be read.
#include <cstdio>
#include <string>

#include "tools/loudness/loudness.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: loudness FILE.wav\n");
    return 2;
  }
  const auto audio = loudness::ReadWav(argv[1]);
  if (!audio) {
    std::fprintf(stderr, "loudness: %s\n", audio.error().c_str());
    return 2;
  }
  const loudness::Figures f = loudness::Measure(*audio);
  std::printf("length %.1f s, %d channel(s), %d Hz\n", f.seconds, audio->channels, audio->sampleRate);
  std::printf("integrated %.1f LUFS\n", f.integratedLufs);
  std::printf("true peak %.1f dBTP\n", f.truePeakDb);
  std::printf("sample peak %.1f dBFS\n", f.samplePeakDb);
  return 0;
}
