/*
 * Prepares a window system for the whole test program and gives notifier tests a fixture that runs
 * the program's entry point in process. SetUp resets the engine and sets the clock to 6:00 on the
 * test date. It also records every message box, answering assertion failures with No and all
 * others with OK, and TearDown undoes these steps. runWith writes a database of people dated
 * relative to the test date, then runNotifier starts the program, runs a test callback inside its
 * message loop once the main window is up, and closes it. The remaining helpers find the main
 * window, its controls and the profile, and capture the list for mark checks.
 */
#include "NotifierFixture.h"

#include <stdlib.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>

#include "Calendar.h"
#include "Engine.h"
#include "OVNotifySetup.h"
#include "Startup.h"
#include "os2dostest.h"
#include "os2prf.h"
#include "ovtest_database.h"
#include "ovtest_pm.h"
#include "ovtest_x11.h"

namespace {

// The whole test program runs headless, or on a desktop of its own with the
// font size that OVTEST_DESKTOP_FONT names (ovtest_x11.h). The application
// exists before the first test: the tests' own timers need it before the
// program's entry point runs (which makes the message queue itself).
// Listing the tests needs none (and so leaves no font library allocations
// behind at build time).
class Headless : public testing::Environment {
  public:
    void SetUp() override {
        const bool desktop = ovtest::startDesktopFromEnvironment();
        // An overwrite flag of 0 keeps any audio driver the environment already names.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ovtest::startWindowSystem(desktop ? ovtest::Screen::Display : ovtest::Screen::Headless);
    }
};

// Registered during static initialisation; gtest takes ownership of the object.
testing::Environment* const headless = testing::AddGlobalTestEnvironment(new Headless);

}  // namespace

void writeDatabase(const std::string& path, const std::vector<Person>& people) {
    std::vector<ovtest::Bytes> records;
    DayNumber today = dateToDayNumber(testMonth, testDay, testYear);
    for (const Person& p : people) {
        LONG month, day, year;
        // The birthday takes its month and day from the test date plus daysAway, and its year from
        // birthYear.
        dayNumberToDate(today + p.daysAway, &month, &day, &year);
        records.push_back(ovtest::databaseRecord(p.name.substr(0, DB_NAME_SIZE - 1),
                                                 dateToDayNumber(month, day, p.birthYear), p.notify ? 1 : 0));
    }
    writeFile(path, ovtest::database(records));
}

HWND mainFrame() {
    // The main frame is the top-level frame whose client window class is "OVNotify". The function
    // returns 0 while no such frame exists.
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
    // Returns an empty image when the grab fails. RGB32 lets the pixel() values be compared
    // directly by the mark finder.
    return image.convertToFormat(QImage::Format_RGB32);
}

void NotifierTest::SetUp() {
    HomeTest::SetUp();
    restoreEngineStartState();
    os2SetClock(testYear, testMonth, testDay, 6, 0);
    boxes.clear();
    // answer is a member that a test may replace after SetUp. The responder calls it at each box,
    // so the replacement takes effect.
    answer = [](const Os2MessageBoxRecord& box) {
        return box.title == "Assertion Failure" ? ULONG(MBID_NO) : ULONG(MBID_OK);
    };
    os2SetMessageBoxResponder([this](const Os2MessageBoxRecord& box) {
        boxes.push_back(box);
        return answer(box);
    });
}

void NotifierTest::TearDown() {
    // The responder captures this, so it is removed before the fixture goes away.
    os2SetMessageBoxResponder({});
    os2ClearClock();
    HomeTest::TearDown();
}

int NotifierTest::runNotifier(const std::vector<std::string>& args, const std::function<void(HWND)>& whileRunning) {
    // Every run is a new start of the program, also for the engine.
    restoreEngineStartState();
    std::vector<std::string> store{"OVNotify"};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into store's strings, so store must outlive notifierMain, and the list ends with
    // nullptr.
    for (std::string& s : store)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    QTimer starter;  // fires inside the program's message loop
    if (whileRunning) {
        starter.setSingleShot(true);
        QObject::connect(&starter, &QTimer::timeout, [&] {
            // Waits up to 30 seconds for the main frame and for lastCheckMinutes to leave -1. The
            // close is posted even if the callback was skipped, so notifierMain can return.
            bool up = os2RunLoopUntil([] { return mainFrame() != 0 && lastCheckMinutes != -1; }, 30000);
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

void NotifierTest::runDialog(const std::function<void()>& open, const std::function<void(HWND)>& inside) {
    bool ran = false, leftOpen = false;
    // poll checks every 5 ms for a modal dialog and runs inside once. rescue then dismisses a
    // dialog still open after 3 seconds and records that as a failure.
    QTimer poll, rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        if (HWND dlg = os2ActiveModalDialog()) {
            leftOpen = true;
            WinDismissDlg(dlg, 0);
        }
    });
    QObject::connect(&poll, &QTimer::timeout, [&] {
        HWND dlg = os2ActiveModalDialog();
        if (ran || !dlg) return;
        ran = true;
        poll.stop();
        inside(dlg);
        rescue.start(3000);
    });
    // Started before open(), so the timer can fire inside a modal loop that open() may run.
    poll.start(5);
    open();
    EXPECT_TRUE(os2RunLoopUntil([&] { return ran && os2ActiveModalDialog() == 0; }, 20000));
    EXPECT_TRUE(ran) << "the dialog did not open";
    EXPECT_FALSE(leftOpen) << "the dialog stayed open";
}

void NotifierTest::setProfile(const char* app, const char* key, const char* value) {
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, app, key, value));
}

std::string NotifierTest::profileValue(const char* app, const char* key) {
    char buffer[256];
    // An absent key reads as "<missing>", and longer values are cut to 255 bytes.
    PrfQueryProfileString(HINI_USERPROFILE, app, key, "<missing>", buffer, sizeof buffer);
    return buffer;
}
