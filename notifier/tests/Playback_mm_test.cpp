// The multimedia notifier's playFile hands every request unchanged to the
// play-file service and gives its result back unchanged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Playback.h"
#include "os2dos.h"
#include "os2dostest.h"
#include "os2mci.h"
#include "os2mcitest.h"
#include "ovtest_sound.h"

using namespace ovtest;

namespace {

struct Request {
    HWND owner;
    PCSZ file;
    ULONG flags;
    PCSZ title;
    HWND viewport;
    bool operator==(const Request&) const = default;
};

class MultimediaPlayFileTest : public SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        os2SetPlayFileObserver([this](HWND o, PCSZ f, ULONG fl, PCSZ t, HWND v) {
            requests.push_back({o, f, fl, t, v});
        });
        os2SetBeepObserver([this](ULONG, ULONG) { ++beeps; });
    }
    void TearDown() override {
        os2SetPlayFileObserver(nullptr);
        os2SetBeepObserver(nullptr);
        mciPlayFile(NULLHANDLE, nullptr, PF_STOP, nullptr, NULLHANDLE);
        SoundTest::TearDown();
    }
    std::vector<Request> requests;
    int beeps = 0;
};

TEST_F(MultimediaPlayFileTest, RequestsPassThroughUnchangedWithTheirResults) {
    std::string wav = home + "/tone.wav";
    writeWav(wav, 880.0, 60000);  // a minute: the stop ends it long before
    std::string missing = home + "/missing.wav";
    const char* title = "Orvendel Birthday Notification";

    EXPECT_EQ(playFile(11, missing.c_str(), 16, title, 22), static_cast<ULONG>(PFERR_FILE_NOT_FOUND));
    EXPECT_EQ(playFile(11, wav.c_str(), 16, title, NULLHANDLE), 0u);
    EXPECT_TRUE(waitForTone(2, 30000));
    EXPECT_EQ(playFile(11, nullptr, 2, nullptr, NULLHANDLE), 0u);

    // The very pointers and values reach the service: nothing is copied,
    // changed or dropped on the way.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], (Request{11, missing.c_str(), 16, title, 22}));
    EXPECT_EQ(requests[1], (Request{11, wav.c_str(), 16, title, NULLHANDLE}));
    EXPECT_EQ(requests[2], (Request{11, nullptr, 2, nullptr, NULLHANDLE}));
    // It plays the file instead of beeping, and the stop form stopped it.
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(waitFor(recordingIsIdle, 30000));
    Tone tone = analyseTone(readRecording(2));
    ASSERT_TRUE(tone.present);
    EXPECT_NEAR(tone.frequency, 880.0, 5.0);
    EXPECT_LT(tone.lengthMs, 50000.0);
}

}  // namespace
