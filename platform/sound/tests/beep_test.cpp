// DosBeep through SDL's disk driver: the recording must hold the tone that
// was asked for, for as long as it was asked for.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "os2dos.h"
#include "os2dostest.h"
#include "os2mci.h"
#include "ovtest_sound.h"

using namespace ovtest;

namespace {

class DosBeepTest : public SoundTest, public testing::WithParamInterface<ULONG> {
  protected:
    void TearDown() override {
        os2SetBeepObserver(nullptr);
        SoundTest::TearDown();
    }
};

TEST_P(DosBeepTest, SoundsTheToneForTheDurationAndReturnsWhenDone) {
    ULONG frequency = GetParam();
    double started = nowMs();
    ASSERT_EQ(DosBeep(frequency, 250), NO_ERROR);
    double took = nowMs() - started;

    // The call is synchronous: it returns once the tone has sounded.
    EXPECT_GE(took, 200.0);
    // The device is closed again: the recording no longer grows.
    EXPECT_TRUE(recordingIsIdle());

    Tone tone = analyseTone(readRecording(1));
    ASSERT_TRUE(tone.present);
    std::printf("DosBeep(%u, 250): %.2f Hz for %.2f ms (call took %.0f ms)\n", static_cast<unsigned>(frequency),
                tone.frequency, tone.lengthMs, took);
    EXPECT_NEAR(tone.frequency, frequency, frequency * 0.005);
    EXPECT_NEAR(tone.lengthMs, 250.0, 5.0);
    EXPECT_GT(tone.peak, 5000);
}

INSTANTIATE_TEST_SUITE_P(Frequencies, DosBeepTest, testing::Values(440u, 1400u));

TEST_F(DosBeepTest, ToneLongerThanTheQueueSlicesStaysOneCleanTone) {
    // 1.2 s is fed in several slices; a seam between them would show as a
    // wrong frequency or a gap.
    ASSERT_EQ(DosBeep(1000, 1200), NO_ERROR);
    std::vector<std::int16_t> samples = readRecording(1);
    Tone tone = analyseTone(samples);
    ASSERT_TRUE(tone.present);
    EXPECT_NEAR(tone.lengthMs, 1200.0, 5.0);
    EXPECT_NEAR(tone.frequency, 1000.0, 2.0);
    // No dropout inside: every 10 ms window of the steady part is loud.
    std::size_t first = static_cast<std::size_t>(tone.startMs * sampleRate / 1000);
    std::size_t window = sampleRate / 100;
    for (std::size_t at = first + window; at + 2 * window < first + sampleRate * 12 / 10; at += window) {
        Tone part = analyseTone(samples, at, at + window);
        ASSERT_GT(part.peak, 10000) << "dropout at " << 1000.0 * at / sampleRate << " ms";
    }
}

// Why a sound could not be heard, as mciQuerySoundProblem tells it.
std::string soundProblem() {
    char text[256];
    ULONG length = mciQuerySoundProblem(text, sizeof text);
    EXPECT_EQ(length, std::strlen(text)) << "cut short";
    return text;
}

TEST_F(DosBeepTest, WithoutASoundDeviceFailsAtOnceAndSaysWhy) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_NE(DosBeep(440, 250), NO_ERROR);
    EXPECT_FALSE(recordingExists());
    std::string why = soundProblem();
    EXPECT_EQ(why.rfind("the sound device could not be used (", 0), 0u) << why;
    EXPECT_GT(why.size(), std::string("the sound device could not be used ()").size()) << "no reason given";
    // A device that comes back is used again, and the problem is over.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    EXPECT_EQ(DosBeep(440, 50), NO_ERROR);
    EXPECT_TRUE(analyseTone(readRecording(1)).present);
    EXPECT_EQ(soundProblem(), "");
}

TEST_F(DosBeepTest, OutOfRangeFrequencyAndZeroDurationSoundNothing) {
    EXPECT_EQ(DosBeep(36, 100), ERROR_INVALID_FREQUENCY);
    EXPECT_EQ(DosBeep(32768, 100), ERROR_INVALID_FREQUENCY);
    EXPECT_EQ(DosBeep(440, 0), NO_ERROR);
    EXPECT_FALSE(recordingExists());
}

TEST_F(DosBeepTest, ObserverSeesEveryBeepAndTheToneStillSounds) {
    std::vector<std::pair<ULONG, ULONG>> seen;
    os2SetBeepObserver([&](ULONG f, ULONG d) { seen.emplace_back(f, d); });
    DosBeep(1400, 60);
    DosBeep(20, 60);
    EXPECT_EQ(seen, (std::vector<std::pair<ULONG, ULONG>>{{1400, 60}, {20, 60}}));
    Tone tone = analyseTone(readRecording(1));
    EXPECT_TRUE(tone.present);

    os2SetBeepObserver(nullptr);
    DosBeep(440, 10);
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
