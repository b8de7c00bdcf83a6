// mciPlayFile through SDL's disk driver: files start playing in the
// background, stop when told or when they end, and leave no device open.
//
// Nothing here measures the time a call takes: on a slow, loaded machine a
// call may take long. A call is shown to return while its sound goes on by
// the recording growing after it returned, and a stop by the recording
// ending long before the file would (its long tone lasts a minute); waits
// for a sound bound a hang only.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "os2mci.h"
#include "os2mcitest.h"
#include "ovtest_sound.h"

using namespace ovtest;

namespace {

// The mixer plays in stereo; the tests look at the left channel.
constexpr int mixerChannels = 2;

class PlayFileTest : public SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        longTone = home + "/long.wav";
        shortTone = home + "/short.wav";
        writeWav(longTone, 1000.0, longToneMs);
        writeWav(shortTone, 600.0, 300);
    }
    void TearDown() override {
        // The observer goes first: it may refer to the finished test's locals.
        os2SetPlayFileObserver(nullptr);
        mciPlayFile(NULLHANDLE, nullptr, PF_STOP, nullptr, NULLHANDLE);
        SoundTest::TearDown();
    }
    // Whether the recording grows from now on: a sound is playing.
    static bool soundGoesOn() {
        std::error_code error;
        const auto size = std::filesystem::file_size(recordingPath(), error);
        return waitFor([&] { return std::filesystem::file_size(recordingPath(), error) > size + 8192; }, kDeadlineMs);
    }
    // Waits until the recording stops growing: the device was closed.
    static bool soundEnds() { return waitFor(recordingIsIdle, kDeadlineMs); }

    static constexpr int longToneMs = 60000;
    static constexpr int kDeadlineMs = 30000;
    std::string longTone;
    std::string shortTone;
};

TEST_F(PlayFileTest, PlaysInTheBackgroundUntilStopped) {
    ASSERT_EQ(mciPlayFile(1, longTone.c_str(), PF_PLAY, "Title", NULLHANDLE), 0u);
    // Asynchronous: the call has returned, and the sound goes on.
    ASSERT_TRUE(waitForTone(mixerChannels, kDeadlineMs)) << "no samples while playing";
    ASSERT_TRUE(soundGoesOn()) << "the sound did not go on after the call returned";
    Tone playing = analyseTone(readRecording(mixerChannels));
    EXPECT_NEAR(playing.frequency, 1000.0, 5.0);

    ASSERT_EQ(mciPlayFile(1, nullptr, PF_STOP, nullptr, NULLHANDLE), 0u);
    EXPECT_TRUE(soundEnds());
    Tone stopped = analyseTone(readRecording(mixerChannels));
    std::printf("stopped: %.1f ms of %.1f Hz recorded\n", stopped.lengthMs, stopped.frequency);
    // The sound ends with the stop, long before the file's minute.
    EXPECT_GE(stopped.lengthMs, playing.lengthMs);
    EXPECT_LT(stopped.lengthMs, longToneMs - 10000.0);
}

TEST_F(PlayFileTest, FileThatEndsClosesTheDeviceAndLeavesNoThread) {
    int threadsBefore = threadCount();
    ASSERT_EQ(mciPlayFile(1, shortTone.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    EXPECT_GT(threadCount(), threadsBefore);

    // Once the file is over, the recording stops growing, so the device is
    // closed, and the audio and closer threads are gone.
    ASSERT_TRUE(waitForTone(mixerChannels, kDeadlineMs));
    EXPECT_TRUE(soundEnds());
    EXPECT_TRUE(waitFor([&] { return threadCount() == threadsBefore; }, kDeadlineMs));
    Tone tone = analyseTone(readRecording(mixerChannels));
    ASSERT_TRUE(tone.present);
    std::printf("300 ms file: %.1f ms of %.1f Hz recorded\n", tone.lengthMs, tone.frequency);
    EXPECT_NEAR(tone.lengthMs, 300.0, 10.0);
    EXPECT_NEAR(tone.frequency, 600.0, 3.0);

    // A playback after one that ended on its own starts as before.
    ASSERT_EQ(mciPlayFile(1, shortTone.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    EXPECT_TRUE(waitForTone(mixerChannels));
}

TEST_F(PlayFileTest, NewRequestReplacesTheRunningPlayback) {
    ASSERT_EQ(mciPlayFile(1, longTone.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    ASSERT_TRUE(waitForTone(mixerChannels, kDeadlineMs));
    ASSERT_EQ(mciPlayFile(1, shortTone.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    // The first file was stopped: the second one plays alone and the device
    // closes when it ends, while the first would still be playing.
    ASSERT_TRUE(waitForTone(mixerChannels, kDeadlineMs));
    EXPECT_TRUE(soundEnds());
    Tone tone = analyseTone(readRecording(mixerChannels));
    EXPECT_NEAR(tone.frequency, 600.0, 3.0);
    EXPECT_NEAR(tone.lengthMs, 300.0, 10.0);
}

TEST_F(PlayFileTest, FindsTheFileByItsOs2Name) {
    // Drive Z: is the host's root; separators are backslashes and the case
    // of the name need not match.
    std::string os2Name = "Z:" + home + "/SHORT.WAV";
    std::replace(os2Name.begin(), os2Name.end(), '/', '\\');
    ASSERT_EQ(mciPlayFile(1, os2Name.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    ASSERT_TRUE(waitForTone(mixerChannels, kDeadlineMs));
    EXPECT_TRUE(soundEnds());
    EXPECT_NEAR(analyseTone(readRecording(mixerChannels)).frequency, 600.0, 3.0);
}

TEST_F(PlayFileTest, PlaysMidiThroughTheInstalledSoundFont) {
    std::string midi = home + "/note.mid";
    writeMidi(midi, 69, 500);
    ASSERT_EQ(mciPlayFile(1, midi.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    ASSERT_TRUE(waitForTone(mixerChannels));
    sleepMs(600);
    Tone tone = analyseTone(readRecording(mixerChannels));
    ASSERT_TRUE(tone.present);
    std::printf("MIDI note of 500 ms: sound for %.1f ms from %.1f ms\n", tone.lengthMs, tone.startMs);
    EXPECT_GT(tone.lengthMs, 400.0);
}

TEST_F(PlayFileTest, StopWithNothingPlayingSucceedsQuietly) {
    EXPECT_EQ(mciPlayFile(1, nullptr, PF_STOP, nullptr, NULLHANDLE), 0u);
    EXPECT_FALSE(recordingExists());
}

struct BadFile {
    const char* name;
    std::string content;  // written to the file unless it is "<missing>"
    ULONG flags;
    ULONG expected;
};

void PrintTo(const BadFile& bad, std::ostream* os) {
    *os << bad.name;
}

class PlayFileErrorTest : public PlayFileTest, public testing::WithParamInterface<BadFile> {};

TEST_P(PlayFileErrorTest, FailsWithItsCodeAndMakesNoSound) {
    const BadFile& bad = GetParam();
    std::string path = home + "/" + bad.name;
    if (bad.content != "<missing>") std::ofstream(path, std::ios::binary) << bad.content;

    EXPECT_EQ(mciPlayFile(1, path.c_str(), bad.flags, nullptr, NULLHANDLE), bad.expected);
    // Either no device was opened at all, or it was opened and closed again
    // without a sound.
    if (recordingExists()) {
        EXPECT_TRUE(recordingIsIdle());
        EXPECT_FALSE(analyseTone(readRecording(mixerChannels)).present);
    }
}

std::string randomBytes(std::size_t count) {
    std::mt19937 random(7);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Files, PlayFileErrorTest,
                         testing::Values(BadFile{"missing.wav", "<missing>", PF_PLAY, PFERR_FILE_NOT_FOUND},
                                         BadFile{"random.wav", randomBytes(20000), PF_PLAY, PFERR_CANNOT_PLAY},
                                         BadFile{"empty.wav", "", PF_PLAY, PFERR_CANNOT_PLAY},
                                         BadFile{"truncated.wav", "RIFF\x24\x00\x00\x00WAVEfmt ", PF_PLAY,
                                                 PFERR_CANNOT_PLAY},
                                         BadFile{"text.ogg", "Happy birthday!\n", PF_PLAY, PFERR_CANNOT_PLAY}),
                         [](const testing::TestParamInfo<BadFile>& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(PlayFileTest, FailedPlayRequestStillEndsThePreviousPlayback) {
    ASSERT_EQ(mciPlayFile(1, longTone.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    ASSERT_TRUE(waitForTone(mixerChannels, kDeadlineMs));
    std::string missing = home + "/missing.wav";
    EXPECT_EQ(mciPlayFile(1, missing.c_str(), PF_PLAY, nullptr, NULLHANDLE), static_cast<ULONG>(PFERR_FILE_NOT_FOUND));
    EXPECT_TRUE(soundEnds());
    EXPECT_LT(analyseTone(readRecording(mixerChannels)).lengthMs, longToneMs - 10000.0);
}

TEST_F(PlayFileTest, RequestWithoutFlagsIsRefusedAndChangesNothing) {
    ASSERT_EQ(mciPlayFile(1, longTone.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    EXPECT_EQ(mciPlayFile(1, shortTone.c_str(), 0, nullptr, NULLHANDLE), static_cast<ULONG>(PFERR_INVALID_FLAGS));
    EXPECT_TRUE(soundGoesOn());
}

TEST_F(PlayFileTest, PlayWithoutFileNameOrFolderIsNotFound) {
    EXPECT_EQ(mciPlayFile(1, nullptr, PF_PLAY, nullptr, NULLHANDLE), static_cast<ULONG>(PFERR_FILE_NOT_FOUND));
    EXPECT_EQ(mciPlayFile(1, home.c_str(), PF_PLAY, nullptr, NULLHANDLE), static_cast<ULONG>(PFERR_FILE_NOT_FOUND));
    EXPECT_FALSE(recordingExists());
}

// Why a sound could not be heard, as mciQuerySoundProblem tells it: the
// last request's problem, in words for the user; a sound that plays clears
// it. A buffer too small gets the start of the text, terminated.
TEST_F(PlayFileTest, ProblemOfTheLastRequestIsToldInWordsUntilASoundPlays) {
    auto problem = [] {
        char text[256];
        ULONG length = mciQuerySoundProblem(text, sizeof text);
        EXPECT_EQ(length, std::strlen(text));
        return std::string(text);
    };
    const std::string missing = "C:\\SOUNDS\\NONE.WAV";
    EXPECT_NE(mciPlayFile(1, missing.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    EXPECT_EQ(problem(), "the sound file " + missing + " does not exist");
    char start[9];
    EXPECT_EQ(mciQuerySoundProblem(start, sizeof start), problem().size());
    EXPECT_STREQ(start, "the soun");

    std::string noise = home + "/noise.wav";
    std::ofstream(noise, std::ios::binary) << "Happy birthday!\n";
    EXPECT_EQ(mciPlayFile(1, noise.c_str(), PF_PLAY, nullptr, NULLHANDLE), static_cast<ULONG>(PFERR_CANNOT_PLAY));
    std::string said = problem();
    EXPECT_EQ(said.rfind("the sound file " + noise + " cannot be played (", 0), 0u) << said;

    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(mciPlayFile(1, shortTone.c_str(), PF_PLAY, nullptr, NULLHANDLE), static_cast<ULONG>(PFERR_NO_DEVICE));
    said = problem();
    EXPECT_EQ(said.rfind("the sound device could not be used (", 0), 0u) << said;

    setenv("SDL_AUDIODRIVER", "disk", 1);
    EXPECT_EQ(mciPlayFile(1, shortTone.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    EXPECT_EQ(problem(), "");
    // The stop form is not a sound: it leaves the text alone.
    EXPECT_NE(mciPlayFile(1, missing.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    EXPECT_EQ(mciPlayFile(1, nullptr, PF_STOP, nullptr, NULLHANDLE), 0u);
    EXPECT_NE(problem(), "");
}

TEST_F(PlayFileTest, WithoutASoundDeviceFailsAtOnce) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(mciPlayFile(1, longTone.c_str(), PF_PLAY, nullptr, NULLHANDLE), static_cast<ULONG>(PFERR_NO_DEVICE));
    EXPECT_FALSE(recordingExists());
}

TEST_F(PlayFileTest, ObserverSeesEveryRequestAsMade) {
    struct Request {
        HWND owner;
        std::string file;
        ULONG flags;
        std::string title;
        HWND viewport;
        bool operator==(const Request&) const = default;
    };
    std::vector<Request> seen;
    os2SetPlayFileObserver([&](HWND owner, PCSZ file, ULONG flags, PCSZ title, HWND viewport) {
        seen.push_back({owner, file ? file : "<null>", flags, title ? title : "<null>", viewport});
    });
    std::string missing = home + "/none.wav";
    EXPECT_EQ(mciPlayFile(5, missing.c_str(), PF_PLAY, "Orvendel Birthday Notification", 0),
              static_cast<ULONG>(PFERR_FILE_NOT_FOUND));
    EXPECT_EQ(mciPlayFile(6, shortTone.c_str(), PF_PLAY, nullptr, 0), 0u);
    // Observed, and still played.
    EXPECT_TRUE(waitForTone(mixerChannels));
    EXPECT_EQ(mciPlayFile(6, nullptr, PF_STOP, nullptr, 0), 0u);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (Request{5, missing, PF_PLAY, "Orvendel Birthday Notification", 0}));
    EXPECT_EQ(seen[1], (Request{6, shortTone, PF_PLAY, "<null>", 0}));
    EXPECT_EQ(seen[2], (Request{6, "<null>", PF_STOP, "<null>", 0}));
}

}  // namespace
