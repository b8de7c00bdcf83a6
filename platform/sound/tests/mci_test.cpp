// mciPlayFile through SDL's disk driver: files start playing in the
// background, stop when told or when they end, and leave no device open.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "os2mci.h"
#include "soundtest.h"

using namespace soundtest;

namespace {

// The mixer plays in stereo; the tests look at the left channel.
constexpr int mixerChannels = 2;

class PlayFileTest : public testing::Test {
  protected:
    void SetUp() override {
        removeRecording();
        longTone = tempRoot() + "/long.wav";
        shortTone = tempRoot() + "/short.wav";
        writeWav(longTone, 1000.0, 3000);
        writeWav(shortTone, 600.0, 300);
    }
    void TearDown() override {
        mciPlayFile(NULLHANDLE, nullptr, PF_STOP, nullptr, NULLHANDLE);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        os2SetPlayFileObserver(nullptr);
    }
    std::string longTone;
    std::string shortTone;
};

TEST_F(PlayFileTest, PlaysInTheBackgroundUntilStopped) {
    double started = nowMs();
    ASSERT_EQ(mciPlayFile(1, longTone.c_str(), PF_PLAY, "Title", NULLHANDLE), 0u);
    // Asynchronous: the call returns long before the 3 s file is over.
    EXPECT_LT(nowMs() - started, 1000.0);

    sleepMs(600);
    Tone playing = analyseTone(readRecording(mixerChannels));
    ASSERT_TRUE(playing.present) << "no samples while playing";
    EXPECT_NEAR(playing.frequency, 1000.0, 5.0);

    ASSERT_EQ(mciPlayFile(1, nullptr, PF_STOP, nullptr, NULLHANDLE), 0u);
    EXPECT_TRUE(recordingIsIdle());
    Tone stopped = analyseTone(readRecording(mixerChannels));
    std::printf("stopped after about 600 ms: %.1f ms of %.1f Hz recorded\n", stopped.lengthMs, stopped.frequency);
    EXPECT_GT(stopped.lengthMs, 400.0);
    EXPECT_LT(stopped.lengthMs, 1200.0);
}

TEST_F(PlayFileTest, FileThatEndsClosesTheDeviceAndLeavesNoThread) {
    int threadsBefore = threadCount();
    ASSERT_EQ(mciPlayFile(1, shortTone.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    EXPECT_GT(threadCount(), threadsBefore);
    sleepMs(900);

    // Nothing plays any more: the recording has stopped growing, so the
    // device is closed, and the audio and closer threads are gone.
    EXPECT_TRUE(recordingIsIdle());
    EXPECT_EQ(threadCount(), threadsBefore);
    Tone tone = analyseTone(readRecording(mixerChannels));
    ASSERT_TRUE(tone.present);
    std::printf("300 ms file: %.1f ms of %.1f Hz recorded\n", tone.lengthMs, tone.frequency);
    EXPECT_NEAR(tone.lengthMs, 300.0, 10.0);
    EXPECT_NEAR(tone.frequency, 600.0, 3.0);

    // A playback after one that ended on its own starts as before.
    ASSERT_EQ(mciPlayFile(1, shortTone.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    sleepMs(600);
    EXPECT_TRUE(analyseTone(readRecording(mixerChannels)).present);
}

TEST_F(PlayFileTest, NewRequestReplacesTheRunningPlayback) {
    ASSERT_EQ(mciPlayFile(1, longTone.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    sleepMs(300);
    ASSERT_EQ(mciPlayFile(1, shortTone.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    sleepMs(900);
    // The first file was stopped: the second one plays alone and the device
    // closes when it ends, although the first would still be playing.
    EXPECT_TRUE(recordingIsIdle());
    Tone tone = analyseTone(readRecording(mixerChannels));
    EXPECT_NEAR(tone.frequency, 600.0, 3.0);
    EXPECT_NEAR(tone.lengthMs, 300.0, 10.0);
}

TEST_F(PlayFileTest, FindsTheFileByItsOs2Name) {
    // Drive Z: is the host's root; separators are backslashes and the case
    // of the name need not match.
    std::string os2Name = "Z:" + tempRoot() + "/SHORT.WAV";
    std::replace(os2Name.begin(), os2Name.end(), '/', '\\');
    ASSERT_EQ(mciPlayFile(1, os2Name.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    sleepMs(600);
    EXPECT_NEAR(analyseTone(readRecording(mixerChannels)).frequency, 600.0, 3.0);
}

TEST_F(PlayFileTest, PlaysMidiThroughTheInstalledSoundFont) {
    std::string midi = tempRoot() + "/note.mid";
    writeMidi(midi, 69, 500);
    ASSERT_EQ(mciPlayFile(1, midi.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    sleepMs(900);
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
    std::string path = tempRoot() + "/" + bad.name;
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
    sleepMs(200);
    std::string missing = tempRoot() + "/missing.wav";
    EXPECT_EQ(mciPlayFile(1, missing.c_str(), PF_PLAY, nullptr, NULLHANDLE), static_cast<ULONG>(PFERR_FILE_NOT_FOUND));
    EXPECT_TRUE(recordingIsIdle());
}

TEST_F(PlayFileTest, RequestWithoutFlagsIsRefusedAndChangesNothing) {
    ASSERT_EQ(mciPlayFile(1, longTone.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
    EXPECT_EQ(mciPlayFile(1, shortTone.c_str(), 0, nullptr, NULLHANDLE), static_cast<ULONG>(PFERR_INVALID_FLAGS));
    EXPECT_FALSE(recordingIsIdle());
}

TEST_F(PlayFileTest, PlayWithoutFileNameOrFolderIsNotFound) {
    EXPECT_EQ(mciPlayFile(1, nullptr, PF_PLAY, nullptr, NULLHANDLE), static_cast<ULONG>(PFERR_FILE_NOT_FOUND));
    EXPECT_EQ(mciPlayFile(1, tempRoot().c_str(), PF_PLAY, nullptr, NULLHANDLE),
              static_cast<ULONG>(PFERR_FILE_NOT_FOUND));
    EXPECT_FALSE(recordingExists());
}

TEST_F(PlayFileTest, WithoutASoundDeviceFailsAtOnce) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    double started = nowMs();
    EXPECT_EQ(mciPlayFile(1, longTone.c_str(), PF_PLAY, nullptr, NULLHANDLE), static_cast<ULONG>(PFERR_NO_DEVICE));
    EXPECT_LT(nowMs() - started, 2000.0);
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
    std::string missing = tempRoot() + "/none.wav";
    EXPECT_EQ(mciPlayFile(5, missing.c_str(), PF_PLAY, "Orvendel Birthday Notification", 0),
              static_cast<ULONG>(PFERR_FILE_NOT_FOUND));
    EXPECT_EQ(mciPlayFile(6, shortTone.c_str(), PF_PLAY, nullptr, 0), 0u);
    sleepMs(150);
    EXPECT_EQ(mciPlayFile(6, nullptr, PF_STOP, nullptr, 0), 0u);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (Request{5, missing, PF_PLAY, "Orvendel Birthday Notification", 0}));
    EXPECT_EQ(seen[1], (Request{6, shortTone, PF_PLAY, "<null>", 0}));
    EXPECT_EQ(seen[2], (Request{6, "<null>", PF_STOP, "<null>", 0}));
    // Observed, and still played.
    EXPECT_TRUE(analyseTone(readRecording(mixerChannels)).present);
}

}  // namespace
