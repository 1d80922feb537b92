/*
 * Measures what the audio device mixes without needing a sound card. A loopback device mixes only
 * when Render asks for frames, so rendering is also what moves time on, and the tests judge the
 * returned samples by peak, level, balance and pitch. After a change of gain, mute or pause, one
 * 10 ms buffer is usually rendered and dropped so that the measurement starts on the settled
 * level. Voice stealing and refusal need no samples and run on silent devices.
 */
#include "engine/audio/audio_device.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "engine/platform/log.h"

using engine::audio::AudioDevice;
using engine::audio::PlayOptions;
using namespace audio_test;

TEST(AudioDevice_Loopback, APlayedSound_IsHeardWithinOneBufferOfThePlayCall) {
  auto d = Loopback();
  BEELINE_NEED_LOOPBACK(d);
  auto tone = d->AddSound(Tone(440.0f, 0.3, 0.5f), kRate);
  Render(*d, kBuffer);  // the device has been running for a while
  ASSERT_TRUE(d->Play(tone));
  auto first = Render(*d, kBuffer);
  // A frame index, or -1 when the whole buffer is silent.
  const int at = FirstSound(first);
  ASSERT_GE(at, 0) << "nothing heard in the first buffer after Play";
  EXPECT_LT(at, kBuffer);
  EXPECT_GT(Peak(Render(*d, kBuffer)), 0.2f);
}

TEST(AudioDevice_Loopback, EveryVoiceBusyAtFullLevel_TheMixDoesNotClip) {
  auto d = Loopback(16);
  BEELINE_NEED_LOOPBACK(d);
  // Sixteen full-scale tones in step: summed as they are they would reach 16.
  auto tone = d->AddSound(Tone(220.0f, 0.5, 1.0f), kRate);
  for (int i = 0; i < 16; ++i) {
    PlayOptions o;
    // Gives -0.9, 0 and 0.9 in turn, so both channels carry many voices at once.
    o.pan = (i % 3 - 1) * 0.9f;
    ASSERT_TRUE(d->Play(tone, o));
  }
  EXPECT_EQ(d->busyVoices(), 16);
  // A quarter of a second, half the tone's length, so all sixteen voices sound throughout.
  auto mix = Render(*d, kRate / 4);
  EXPECT_LE(Peak(mix), 1.0f);
  EXPECT_GT(Peak(mix), 0.3f) << "kept from clipping, but not made inaudible";
  // One more voice than there are: a steal, and still no clip.
  ASSERT_TRUE(d->Play(tone));
  EXPECT_LE(Peak(Render(*d, kRate / 8)), 1.0f);
}

// The output level lifts a quiet mix by its factor, and stops lifting where the busy voices'
// peaks would reach full scale: a crowd of loud sounds is held under clipping all the same.
TEST(AudioDevice_Loopback, TheOutputLevelLiftsAQuietMix_ButNeverIntoClipping) {
  auto d = Loopback(16);
  BEELINE_NEED_LOOPBACK(d);
  PlayOptions loop;
  loop.loop = true;
  ASSERT_TRUE(d->Play(d->AddSound(Tone(441.0f, 0.1, 0.1f), kRate), loop));
  const double quiet = Rms(Render(*d, kRate / 10));
  ASSERT_GT(quiet, 0.005);
  d->SetOutputLevel(3.0f);
  Render(*d, kBuffer);
  // The tone peaks at 0.1, and 3 * 0.1 = 0.3 is far from full scale, so the whole factor must come
  // through.
  EXPECT_NEAR(Rms(Render(*d, kRate / 10)) / quiet, 3.0, 0.15);
  d->SetOutputLevel(99.0f);
  EXPECT_EQ(d->outputLevel(), AudioDevice::kMaxOutputLevel);

  auto loud = d->AddSound(Tone(220.0f, 0.5, 1.0f), kRate);
  // The quiet loop still holds one voice, so fifteen more fill all sixteen without a steal.
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(d->Play(loud));
  Render(*d, kBuffer);
  const auto crowd = Render(*d, kRate / 4);
  EXPECT_LE(Peak(crowd), 1.0f);
  EXPECT_GT(Peak(crowd), 0.3f);
  // Fifteen full-scale peaks can add up to 15, so a gain of 1/15 keeps them within 1 however high
  // the output level was set.
  EXPECT_LE(d->listenerGain(), 1.0f / 15.0f);
}

TEST(AudioDevice_Loopback, MuteSilencesTheMix_MasterVolumeScalesIt_UnmuteBringsItBack) {
  auto d = Loopback();
  BEELINE_NEED_LOOPBACK(d);
  PlayOptions loop;
  // Looping keeps the 0.1 s tone going through all the measurements below, so a drop in level can
  // only come from the gain.
  loop.loop = true;
  ASSERT_TRUE(d->Play(d->AddSound(Tone(441.0f, 0.1, 0.5f), kRate), loop));
  const double full = Rms(Render(*d, kRate / 10));
  ASSERT_GT(full, 0.05);

  d->SetMasterVolume(0.5f);
  Render(*d, kBuffer);  // the gain glides over one update
  EXPECT_NEAR(Rms(Render(*d, kRate / 10)) / full, 0.5, 0.05);

  d->SetMuted(true);
  Render(*d, kBuffer);
  // Exactly zero: muted is silent, not merely faint.
  EXPECT_EQ(Peak(Render(*d, kRate / 10)), 0.0f);
  d->SetMuted(false);
  Render(*d, kBuffer);
  // Unmuting returns to half the full level, so the mute must leave the master volume as it was
  // set.
  EXPECT_NEAR(Rms(Render(*d, kRate / 10)) / full, 0.5, 0.05);
}

TEST(AudioDevice_Loopback, PauseHoldsWhatPlays_NothingNewStarts_ResumeGoesOn) {
  auto d = Loopback();
  BEELINE_NEED_LOOPBACK(d);
  auto tone = d->AddSound(Tone(441.0f, 0.5, 0.5f), kRate);
  auto voice = d->Play(tone);
  Render(*d, kBuffer);
  d->SetPaused(true);
  Render(*d, kBuffer);
  EXPECT_EQ(Peak(Render(*d, kRate / 2)), 0.0f) << "half a second of pause, longer than the sound";
  EXPECT_FALSE(d->Play(tone)) << "a sound started in the background would be heard on return";
  // Update is given the chance to reclaim the voice, which a held one must survive.
  d->Update();
  EXPECT_TRUE(d->IsPlaying(voice)) << "a held voice is not finished";
  d->SetPaused(false);
  // Only a few buffers of the 0.5 s tone had played before the pause, so there is plenty left to
  // hear.
  EXPECT_GT(Peak(Render(*d, kBuffer * 2)), 0.2f);
}

TEST(AudioDevice_Loopback, AFinishedSoundFreesItsVoice) {
  auto d = Loopback(2);
  BEELINE_NEED_LOOPBACK(d);
  auto blip = d->AddSound(Tone(441.0f, 0.02, 0.5f), kRate);
  auto voice = d->Play(blip);
  // 0.1 s is five times the length of the blip, so it has surely run out before Update looks.
  Render(*d, kRate / 10);
  d->Update();
  EXPECT_FALSE(d->IsPlaying(voice));
  EXPECT_EQ(d->busyVoices(), 0);
  // 0.02 s is 882 frames at 44100 Hz. The tolerance is one frame, since a length is cut to whole
  // frames.
  EXPECT_NEAR(d->SoundSeconds(blip), 0.02, 1.0 / kRate);
}

// Stealing is bookkeeping, the same on every device; a silent one shows it without OpenAL.
TEST(AudioDevice_Voices, AllBusy_TheQuietestStealableVoiceIsTaken_TheOldestOfEquals) {
  auto d = AudioDevice::OpenSilent(4);
  auto s = d->AddSound(Tone(441.0f, 1.0, 1.0f), kRate);
  auto play = [&](float gain, bool stealable = true) {
    PlayOptions o;
    o.gain = gain;
    o.stealable = stealable;
    return d->Play(s, o);
  };
  auto loud = play(0.9f);
  auto quietOld = play(0.2f);
  auto kept = play(0.1f, false);  // quieter still, but the music may not be stolen
  auto quietNew = play(0.2f);
  // All four voices are busy. The one at 0.1 is kept, so the lowest gain that may be stolen is
  // 0.2, held by two voices, and the earlier of them gives way.
  auto fifth = play(0.5f);
  ASSERT_TRUE(fifth);
  EXPECT_EQ(fifth.slot, quietOld.slot);
  EXPECT_FALSE(d->IsPlaying(quietOld));
  EXPECT_TRUE(d->IsPlaying(loud) && d->IsPlaying(kept) && d->IsPlaying(quietNew) && d->IsPlaying(fifth));

  // The stale handle no longer reaches the voice that took its slot.
  d->SetGain(quietOld, 0.0f);
  // Both handles name the same slot, so the slot number alone cannot decide which sound a call is
  // meant for.
  d->Stop(quietOld);
  EXPECT_TRUE(d->IsPlaying(fifth));
}

TEST(AudioDevice_Voices, EveryVoiceKept_APlayIsRefused) {
  auto d = AudioDevice::OpenSilent(2);
  auto s = d->AddSound(Tone(441.0f, 1.0, 1.0f), kRate);
  PlayOptions keep;
  keep.stealable = false;
  // Looping keeps either voice from finishing and freeing itself, so only a steal could make room.
  keep.loop = true;
  ASSERT_TRUE(d->Play(s, keep));
  ASSERT_TRUE(d->Play(s, keep));
  EXPECT_FALSE(d->Play(s));
  EXPECT_FALSE(d->Play(engine::audio::SoundId{}));
}

TEST(AudioDevice_Output, SwitchedOff_IsSilent_SaysSoOnce_AndEveryCallWorks) {
  std::vector<std::string> lines;
  engine::Log::SetSink([&](engine::LogLevel, std::string_view text) { lines.emplace_back(text); });
  ::setenv("BEELINE_NO_AUDIO", "1", 1);
  auto a = AudioDevice::OpenOutput();
  auto b = AudioDevice::OpenOutput();
  ::unsetenv("BEELINE_NO_AUDIO");
  // The sink refers to the local vector, so it goes before the ASSERT, which can leave the test
  // early.
  engine::Log::SetSink(nullptr);
  ASSERT_TRUE(a->silent());
  EXPECT_TRUE(b->silent());
  int told = 0;
  for (auto& l : lines) told += l.find("silent") != std::string::npos;
  // Two devices were opened, so the notice comes once for both rather than once for each.
  EXPECT_EQ(told, 1);

  auto s = a->AddSound(Tone(441.0f, 0.1, 0.5f), kRate);
  auto v = a->Play(s);
  a->SetPitch(v, 2.0f);
  a->SetPan(v, -1.0f);
  a->SetMuted(true);
  a->SetPaused(true);
  a->SetPaused(false);
  a->Update();
  EXPECT_FALSE(a->IsPlaying(v));
  // Filled with ones, so the zero peak shows that Render wrote silence over all 4 stereo frames
  // instead of leaving the buffer alone.
  std::vector<float> out(8, 1.0f);
  a->Render(out.data(), 4);
  EXPECT_EQ(Peak(out), 0.0f);
}

TEST(AudioDevice_Loopback, PanPutsAVoiceLeftOrRight_PitchChangesItsRate) {
  auto d = Loopback();
  BEELINE_NEED_LOOPBACK(d);
  auto tone = d->AddSound(Tone(441.0f, 0.5, 0.5f), kRate);
  struct Case {
    float pan, pitch;
    bool leftLouder, rightLouder;
  };
  // The last case changes pan and pitch together. At pitch 2 the 0.5 s tone lasts 0.25 s, still
  // longer than the 0.11 s rendered.
  for (const Case c : {Case{-1.0f, 1.0f, true, false}, Case{0.0f, 1.0f, false, false}, Case{1.0f, 2.0f, false, true}}) {
    SCOPED_TRACE(c.pan);
    PlayOptions o;
    o.pan = c.pan;
    o.pitch = c.pitch;
    auto v = d->Play(tone, o);
    Render(*d, kBuffer);
    const auto mix = Render(*d, kRate / 10);
    double left = 0, right = 0;
    for (std::size_t i = 0; i + 1 < mix.size(); i += 2) {
      left += mix[i] * mix[i];
      right += mix[i + 1] * mix[i + 1];
    }
    // The sums are of squares, so a factor of 4 means twice the amplitude. The centred voice must
    // pass neither test.
    EXPECT_EQ(left > 4 * right, c.leftLouder);
    EXPECT_EQ(right > 4 * left, c.rightLouder);
    std::vector<float> channel(mix.size());
    // CrossingsPerSecond reads only the left channel, which is faint for a voice panned right, so
    // both channels are added and written to each side.
    for (std::size_t i = 0; i + 1 < mix.size(); i += 2) channel[i] = channel[i + 1] = mix[i] + mix[i + 1];
    // Over 0.1 s one crossing more or less shifts the result by 10, so the tolerance allows two.
    EXPECT_NEAR(CrossingsPerSecond(channel), 441.0 * c.pitch, 20.0);
    d->Stop(v);
    // Lets the stopped voice leave the mix before the next case is measured.
    Render(*d, kBuffer);
  }
}
