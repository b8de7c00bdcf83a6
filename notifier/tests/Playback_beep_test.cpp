// The beep-only notifier's playFile: every request with a file name beeps at
// 1400 Hz for 250 ms and reports success; the stop form is silent.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Playback.h"
#include "os2dos.h"
#include "os2dostest.h"
#include "ovtest_sound.h"

using namespace ovtest;

namespace {

// Each beep the notifier makes is recorded here as a frequency and duration pair, so the tests can
// compare the exact calls made.
class BeepOnlyPlayFileTest : public SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        // The observer is set only after the base SetUp. TearDown clears it before the base
        // teardown, so no later beep lands in this fixture's vector.
        os2SetBeepObserver([this](ULONG f, ULONG d) { beeps.emplace_back(f, d); });
    }
    void TearDown() override {
        os2SetBeepObserver(nullptr);
        SoundTest::TearDown();
    }
    std::vector<std::pair<ULONG, ULONG>> beeps;
};

TEST_F(BeepOnlyPlayFileTest, PlayRequestBeepsAt1400HzEvenForAMissingFile) {
    std::string missing = home + "/no-such-sound.wav";
    // A file that does not exist still gives 0 and the same single beep, so the file's presence
    // plays no part in the result.
    EXPECT_EQ(playFile(1, missing.c_str(), 16, "Orvendel Birthday Notification", NULLHANDLE), 0u);
    EXPECT_EQ(beeps, (std::vector<std::pair<ULONG, ULONG>>{{1400, 250}}));

    // The sound that reached the recording is measured as well as the call the observer saw, with
    // 7 Hz and 5 ms of slack.
    Tone tone = analyseTone(readRecording(1));
    ASSERT_TRUE(tone.present);
    std::printf("beep-only play request: %.2f Hz for %.2f ms\n", tone.frequency, tone.lengthMs);
    EXPECT_NEAR(tone.frequency, 1400.0, 7.0);
    EXPECT_NEAR(tone.lengthMs, 250.0, 5.0);
}

TEST_F(BeepOnlyPlayFileTest, FileNameBeepsWhateverTheFlagsAndNoFileIsSilent) {
    struct Case {
        PCSZ file;
        ULONG flags;
        bool beeps;
    };
    // The two cases with a file name use flags 2 and 0 and both beep. The two null cases use flags
    // 2 and 16 and both stay silent, so the file pointer decides, not the flags.
    for (Case c : {Case{"C:\\SOUNDS\\CAKE.WAV", 2, true}, Case{"x", 0, true}, Case{nullptr, 2, false},
                   Case{nullptr, 16, false}}) {
        SCOPED_TRACE(testing::Message() << (c.file ? c.file : "<null>") << " flags " << c.flags);
        // Both the beep list and the recording are reset for each case, so the count and
        // recordingExists reflect only the current case.
        beeps.clear();
        removeRecording();
        EXPECT_EQ(playFile(1, c.file, c.flags, nullptr, NULLHANDLE), 0u);
        EXPECT_EQ(beeps.size(), c.beeps ? 1u : 0u);
        // The stop form opens no device at all.
        EXPECT_EQ(recordingExists(), c.beeps);
    }
}

}  // namespace
