// DosBeep and mciPlayFile as a user hears them: through a sound server of
// the test's own (PipeWire with its PulseAudio layer), recorded from the
// monitor of its null sink, reached by SDL through the PulseAudio layer and
// natively. A server holds the last milliseconds of a sound after SDL has
// handed them on; a device closed too early cuts them off, so the sound
// ends short and with a click. SDL's disk driver cannot show that. Nor can
// it show a stream left open after the sound: each sound lets go of the
// server by itself, and how long after its end it did is measured against
// the recording. Built twice: with the multimedia sound module (tones and
// sound files) and with the beep-only build's module (tones).

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os2dos.h"
#include "os2mci.h"
#include "ovtest_sound.h"

using namespace ovtest;

namespace {

class SoundServerTest : public HomeTest {
  protected:
    void SetUp() override {
        HomeTest::SetUp();
        // The test, its server and its recorder at real-time priority where
        // that is allowed (as root, as in CI): on a machine busy on every
        // core they would otherwise be starved into gaps, which no user's
        // desktop server suffers. Threads and programs started from here
        // inherit it.
        sched_param priority{};
        priority.sched_priority = 10;
        if (sched_setscheduler(0, SCHED_FIFO, &priority) != 0)
            std::printf("at normal priority: a busy machine may need measuring again\n");
        server = std::make_unique<SoundServer>();
        ASSERT_TRUE(server->running()) << server->problem();
    }
    void TearDown() override {
#ifndef SOUND_SERVER_BEEP_ONLY
        mciPlayFile(NULLHANDLE, nullptr, PF_STOP, nullptr, NULLHANDLE);
#endif
        server.reset();
        unsetenv("SDL_AUDIODRIVER");
        HomeTest::TearDown();
    }

    // Records while play() sounds `count` sounds, with pauses between them,
    // and gives the recording and the sounds in it. When the server dropped
    // a piece of one (a busy machine starves it now and then), the whole is
    // measured again, up to three times in all.
    void hear(std::size_t count, const std::function<void()>& play) {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            ASSERT_TRUE(server->startRecording()) << "the sink's monitor cannot be recorded";
            play();
            if (testing::Test::HasFatalFailure()) return;
            samples = server->stopRecording();
            sounds = soundsIn(samples);
            ASSERT_EQ(sounds.size(), count);
            bool intact = true;
            for (const Tone& sound : sounds)
                intact = intact && isIntact(samples, sound);
            if (intact) return;
            std::printf("attempt %d: the server dropped a piece of a sound; measuring again\n", attempt);
        }
        FAIL() << "every recording had a gap or a jump inside a sound";
    }

    std::unique_ptr<SoundServer> server;
    std::vector<std::int16_t> samples;
    std::vector<Tone> sounds;
};

// The recording's frame where a sound ends.
std::size_t endFrame(const Tone& sound) {
    return static_cast<std::size_t>((sound.startMs + sound.lengthMs) * sampleRate / 1000.0);
}

// SDL reaches the server through its PulseAudio layer or natively.
class DosBeepOnAServerTest : public SoundServerTest, public testing::WithParamInterface<const char*> {};

TEST_P(DosBeepOnAServerTest, ToneIsHeardWholeAndEndsWithoutAClick) {
    setenv("SDL_AUDIODRIVER", GetParam(), 1);
    const std::vector<ULONG> frequencies = {440, 1400};
    std::vector<std::unique_ptr<ConnectionTimeline>> timelines;
    hear(frequencies.size(), [&] {
        timelines.clear();
        for (ULONG frequency : frequencies) {
            timelines.push_back(std::make_unique<ConnectionTimeline>(*server, getpid()));
            ASSERT_EQ(DosBeep(frequency, 250), NO_ERROR);
            // The device is closed and the server let go once the call is
            // over.
            EXPECT_FALSE(server->connected(getpid())) << "still connected after DosBeep(" << frequency << ", 250)";
            sleepMs(150);
        }
    });
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        SCOPED_TRACE(testing::Message() << frequencies[i] << " Hz");
        double end = endLoudness(samples, sounds[i]);
        std::printf(
            "%s: DosBeep(%u, 250) heard as %.2f Hz for %.2f ms, last millisecond at %.0f%% of the peak, "
            "the server let go %.0f ms after its end\n",
            GetParam(), static_cast<unsigned>(frequencies[i]), sounds[i].frequency, sounds[i].lengthMs, 100 * end,
            timelines[i]->closedAfterEndMs(endFrame(sounds[i])));
        EXPECT_NEAR(sounds[i].lengthMs, 250.0, 5.0);
        EXPECT_NEAR(sounds[i].frequency, frequencies[i], frequencies[i] * 0.002);
        // Faded out: the last millisecond is far below the peak. A tone cut
        // off by the device ends at full amplitude.
        EXPECT_LT(end, 0.25);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, DosBeepOnAServerTest, testing::Values("pulseaudio", "pipewire"));

#ifndef SOUND_SERVER_BEEP_ONLY
// A sound file of each format, written by sox: a tone that fades in and out
// over 5 ms, 400 ms long, the WAV file a second. Its length is measured in
// the file itself, decoded by sox, and compared with what the server
// played.
struct SoundFile {
    const char* type;
    double frequency;
    double tolerance;  // ms; the lossy formats blur the tone's edges a little
    double seconds;
};

class SoundFilesOnAServerTest : public SoundServerTest, public testing::WithParamInterface<const char*> {};

TEST_P(SoundFilesOnAServerTest, PlayWholeToTheirEndAndTheServerIsLetGoAfterEach) {
    ASSERT_TRUE(haveProgram("sox")) << "sox is not installed (scripts/deps.sh --test installs it)";
    setenv("SDL_AUDIODRIVER", GetParam(), 1);
    const std::vector<SoundFile> files = {
        {"wav", 500, 2, 1.0}, {"ogg", 700, 8, 0.4}, {"flac", 900, 2, 0.4}, {"mp3", 1100, 8, 0.4}};
    std::vector<double> fileLengths;
    for (const SoundFile& file : files) {
        std::string path = home + "/tone." + file.type, decoded = home + "/tone-" + file.type + ".raw";
        std::string said;
        const std::string seconds = std::to_string(file.seconds);
        ASSERT_EQ(runShell("sox -n -r 44100 -c 1 " + shellQuote(path) + " synth " + seconds + " sine " +
                               std::to_string(file.frequency) + " fade 0.005 " + seconds + " 0.005 && sox " +
                               shellQuote(path) + " -t raw -e signed -b 16 -r 44100 -c 1 " + shellQuote(decoded),
                           &said),
                  0)
            << said;
        std::string bytes = readFile(decoded);
        std::vector<std::int16_t> own(bytes.size() / 2);
        std::memcpy(own.data(), bytes.data(), own.size() * 2);
        fileLengths.push_back(analyseTone(own).lengthMs);
    }

    std::vector<std::unique_ptr<ConnectionTimeline>> timelines;
    hear(files.size(), [&] {
        timelines.clear();
        for (const SoundFile& file : files) {
            SCOPED_TRACE(file.type);
            std::string path = home + "/tone." + file.type;
            timelines.push_back(std::make_unique<ConnectionTimeline>(*server, getpid()));
            ASSERT_EQ(mciPlayFile(1, path.c_str(), PF_PLAY, nullptr, NULLHANDLE), 0u);
            // The file ends by itself; then the device closes and the
            // server is let go, without a request.
            EXPECT_TRUE(timelines.back()->waitUntilClosed(30000)) << "the server was not let go";
            sleepMs(150);
        }
    });
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        SCOPED_TRACE(files[i].type);
        std::printf(
            "%s: %s file: %.2f ms of sound in it, heard as %.2f Hz for %.2f ms, the server let go %.0f ms "
            "after its end\n",
            GetParam(), files[i].type, fileLengths[i], sounds[i].frequency, sounds[i].lengthMs,
            timelines[i]->closedAfterEndMs(endFrame(sounds[i])));
        EXPECT_NEAR(sounds[i].lengthMs, fileLengths[i], files[i].tolerance);
        EXPECT_NEAR(sounds[i].frequency, files[i].frequency, files[i].frequency * 0.002);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, SoundFilesOnAServerTest, testing::Values("pulseaudio", "pipewire"));
#endif

}  // namespace
