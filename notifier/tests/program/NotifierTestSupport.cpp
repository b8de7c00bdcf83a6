/*
 * Builds the inputs the in-process notifier tests need and runs the program's entry point under
 * their control. writeDatabase lays out a people file relative to the test date. SetUp gives each
 * test a fresh home folder, a fixed clock and a message-box responder that records every box.
 * runNotifier starts notifierMain with a timer that, once the main window is up, runs the test's
 * steps and then closes the window. The helpers for the main frame, its client and its controls
 * search the top-level frames again on each call.
 */
#include "NotifierTestSupport.h"

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Calendar.h"
#include "Engine.h"
#include "OVNotifySetup.h"
#include "Startup.h"
#include "os2dos.h"
#include "os2dostest.h"
#include "os2prf.h"

namespace {

// Stores v little-endian, low byte first, into four bytes that already exist at the given offset;
// the string is not grown.
void put32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

// Each person gets a 908-byte record after a 12-byte header whose count sits at offset 8. The
// birthday is today plus daysAway, moved into birthYear: with daysAway 3, the stored day number is
// the date three days after the test date, in the birth year.
void writeDatabase(const std::string& path, const std::vector<Person>& people) {
    std::string bytes(12 + 908 * people.size(), '\0');
    std::memcpy(bytes.data(), "OV100", 5);
    put32(bytes, 8, static_cast<uint32_t>(people.size()));
    DayNumber today = dateToDayNumber(testMonth, testDay, testYear);
    for (size_t i = 0; i < people.size(); ++i) {
        const Person& p = people[i];
        LONG month, day, year;
        dayNumberToDate(today + p.daysAway, &month, &day, &year);
        size_t at = 12 + 908 * i;
        // The buffer is zero-filled, so a name is cut at 67 bytes and the rest of its field stays
        // zero.
        std::memcpy(bytes.data() + at, p.name.c_str(), std::min<size_t>(p.name.size(), 67));
        put32(bytes, at + 148, dateToDayNumber(month, day, p.birthYear));
        put32(bytes, at + 152, p.notify ? 1 : 0);
    }
    writeFile(path, bytes);
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

HWND mainFrame() {
    for (HWND f : os2TopLevelFrames())
        if (os2WindowClass(WinWindowFromID(f, FID_CLIENT)) == "OVNotify") return f;
    return 0;
}

HWND mainClient() {
    return WinWindowFromID(mainFrame(), FID_CLIENT);
}

HWND mainControl(ULONG id) {
    return WinWindowFromID(mainClient(), id);
}

QImage grabList() {
    std::string file = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/list.png";
    if (!os2GrabWindow(mainControl(IDL_BIRTHDAYS), file.c_str())) return QImage();
    QImage image(QString::fromStdString(file));
    std::filesystem::remove(file);
    return image.convertToFormat(QImage::Format_RGB32);
}

void NotifierTest::SetUp() {
    std::string dir = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/home-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    home = dir;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    os2ResetDriveState();
    restoreEngineStartState();
    os2SetClock(testYear, testMonth, testDay, 6, 0);
    boxes.clear();
    // Assertion reports are answered No, which lets the program go on. Tests may replace answer,
    // since the responder reads it anew for each box.
    answer = [](const Os2MessageBoxRecord& box) {
        return box.title == "Assertion Failure" ? ULONG(MBID_NO) : ULONG(MBID_OK);
    };
    os2SetMessageBoxResponder([this](const Os2MessageBoxRecord& box) {
        boxes.push_back(box);
        return answer(box);
    });
}

void NotifierTest::TearDown() {
    os2SetMessageBoxResponder({});
    os2ClearClock();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

int NotifierTest::runNotifier(const std::vector<std::string>& args, const std::function<void(HWND)>& whileRunning) {
    // Every run is a new start of the program, also for the engine.
    restoreEngineStartState();
    std::vector<std::string> store{"OVNotify"};
    store.insert(store.end(), args.begin(), args.end());
    // argv points into store, which must stay alive until notifierMain returns.
    std::vector<char*> argv;
    for (std::string& s : store)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    QTimer starter;  // fires inside the program's message loop
    if (whileRunning) {
        starter.setSingleShot(true);
        QObject::connect(&starter, &QTimer::timeout, [&] {
            // Waits up to five seconds for the frame and for lastCheckMinutes to leave -1 before
            // running the steps. Closing the frame afterwards ends the message loop, so
            // notifierMain returns.
            bool up = os2RunLoopUntil([] { return mainFrame() != 0 && lastCheckMinutes != -1; }, 5000);
            EXPECT_TRUE(up) << "the main window did not complete its start-up";
            if (up) whileRunning(mainFrame());
            if (HWND frame = mainFrame())
                WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        });
        starter.start(0);
    }
    return notifierMain(static_cast<int>(store.size()), argv.data());
}

int NotifierTest::runWith(const std::vector<Person>& people, const std::function<void(HWND)>& whileRunning) {
    writeDatabase(home + "/people.ov", people);
    return runNotifier({home + "/people.ov"}, whileRunning);
}

void NotifierTest::setProfile(const char* app, const char* key, const char* value) {
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, app, key, value));
}

std::string NotifierTest::profile(const char* app, const char* key) {
    char buffer[256];
    // Keys that are not set read as "<missing>".
    PrfQueryProfileString(HINI_USERPROFILE, app, key, "<missing>", buffer, sizeof buffer);
    return buffer;
}

std::string NotifierTest::profileFile() const {
    return home + "/.config/os2/OS2.INI";
}
