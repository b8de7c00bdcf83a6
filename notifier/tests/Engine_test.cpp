// The notification engine on a real list box: when the daily work runs, the
// roll by one day against the full refill, the notification pass, and what
// each notification raises (front, message box, sound, program, beep).
//
// The clock is the layer's test clock; message boxes are answered by the
// layer's responder, desktop notifications by the notification responder;
// beeps, play requests and session starts are watched through the layer's
// observers. Every check runs within a minute of the set time (the clock is
// set at second 0). The sound files exist and play (on SDL's dummy driver),
// unless a test names one that does not.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "BirthdayList.h"
#include "Calendar.h"
#include "Engine.h"
#include "EngineWindow.h"
#include "Settings.h"
#include "os2dos.h"
#include "os2dostest.h"
#include "os2mci.h"
#include "os2mcitest.h"
#include "os2notifytest.h"
#include "os2pmtest.h"
#include "os2prf.h"
#include "os2win.h"
#include "ovtest_sound.h"

namespace {

const char* const notifyTitle = "Orvendel Birthday Notification";
const HPOINTER testIcon = 0x77;
// Program names that exist nowhere: the session observer sees the request,
// and nothing is started.
const char* const birthdayProgram = "OVENGINETESTPARTY.EXE";
const char* const notifySound = "C:\\OVENGINETEST\\NOTIFY.WAV";
const char* const birthdaySound = "C:\\OVENGINETEST\\BIRTHDAY.WAV";

struct PlayRequest {
    HWND owner;
    bool hasFile;
    std::string file;
    ULONG flags;
    bool hasTitle;
    std::string title;
    HWND viewport;
};

// What the engine did that reaches beyond the list, in order:
// "play FILE", "stop", "run PROGRAM", "beep F D", "box TEXT" and
// "report FIRST LINE" for an assertion report.
std::vector<std::string> events;
std::vector<PlayRequest> playRequests;
std::vector<Os2MessageBoxRecord> boxes;
// The answer to notification boxes, and what to do while one is up.
ULONG boxAnswer = 1;
std::function<void(const Os2MessageBoxRecord&)> duringBox;

// What the stand-in main window's timer hands to the engine.
BirthdayEntry* timerList = nullptr;
LONG timerCount = 0;
NotifySettings* timerSettings = nullptr;
int timerTicks = 0;

MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_TIMER:
            if (SHORT1FROMMP(mp1) == 1) {
                ++timerTicks;
                checkNotifications(hwnd, timerList, timerCount, timerSettings);
            }
            return 0;
        case WM_NOTIFICATION:
            notificationEvent(hwnd, mp1, timerSettings);
            return 0;
        case WM_MEASUREITEM:
            return MRFROMSHORT(14);
        case WM_DRAWITEM:
            return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

ULONG answerBox(const Os2MessageBoxRecord& box) {
    boxes.push_back(box);
    if (box.title == "Assertion Failure") {
        events.push_back("report " + box.text.substr(0, box.text.find('\n')));
        return MBID_NO;
    }
    events.push_back("box " + box.text);
    if (duringBox) duringBox(box);
    return boxAnswer;
}

struct Date {
    int year, month, day;
};

Date dateOf(DayNumber n) {
    LONG m, d, y;
    dayNumberToDate(n, &m, &d, &y);
    return Date{y, m, d};
}

DayNumber dayNumberOf(const Date& d) {
    return dateToDayNumber(d.month, d.day, d.year);
}

class EngineTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, ENGINE_WINDOW_CLASS, clientProc, CS_SIZEREDRAW, 0);
        // The sounds the tests name, on drive C: (the test program's home).
        const std::string folder = std::string(std::getenv("HOME")) + "/OVENGINETEST";
        std::filesystem::create_directories(folder);
        ovtest::writeWav(folder + "/NOTIFY.WAV", 500, 20);
        ovtest::writeWav(folder + "/BIRTHDAY.WAV", 700, 20);
    }

    void SetUp() override {
        restoreEngineStartState();
        // Every test is a first run: no day of a last pass is kept.
        PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "lastPassDay", nullptr);
        events.clear();
        playRequests.clear();
        boxes.clear();
        boxAnswer = 1;
        duringBox = nullptr;
        timerTicks = 0;
        people.reserve(MAX_BIRTHDAYS);  // entries never move: the list box holds their addresses

        frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, ENGINE_WINDOW_DIALOG, nullptr);
        ASSERT_NE(frame, NULLHANDLE);
        client = WinWindowFromID(frame, FID_CLIENT);
        listBox = WinWindowFromID(client, IDL_BIRTHDAYS);
        ASSERT_NE(listBox, NULLHANDLE);
        ASSERT_EQ(WinQueryWindow(client, QW_OWNER), frame);
        WinSendMsg(frame, WM_SETICON, MPFROMLONG(testIcon), MPVOID);

        settings = NotifySettings{};
        settings.days = 1023;
        settings.notifyTime = 420;
        settings.options = optMessageBox;
        settings.notificationEnabled = 1;
        timerSettings = &settings;

        os2SetMessageBoxResponder(answerBox);
        os2SetBeepObserver(
            [](ULONG f, ULONG d) { events.push_back("beep " + std::to_string(f) + " " + std::to_string(d)); });
        os2SetPlayFileObserver([](HWND owner, PCSZ file, ULONG flags, PCSZ title, HWND viewport) {
            playRequests.push_back(PlayRequest{owner, file != nullptr, file ? file : "", flags, title != nullptr,
                                               title ? title : "", viewport});
            events.push_back(file ? std::string("play ") + file : std::string("stop"));
        });
        os2SetSessionObserver([](const STARTDATA& request, ULONG) {
            events.push_back(std::string("run ") + (request.PgmName ? request.PgmName : ""));
        });
    }

    void TearDown() override {
        os2SetNotificationResponder(nullptr);
        os2SetMessageBoxResponder(nullptr);
        os2SetBeepObserver(nullptr);
        os2SetPlayFileObserver(nullptr);
        os2SetSessionObserver(nullptr);
        os2ClearClock();
        if (frame) WinDestroyWindow(frame);
        os2RunLoopFor(0);
        timerList = nullptr;
        timerCount = 0;
    }

    // A person born in 1980 on the date `days` days after `from`.
    void addAway(const char* name, LONG days, LONG notify = 1, Date from = Date{2024, 6, 10}) {
        Date d = dateOf(dayNumberOf(from) + days);
        add(name, d.month, d.day, 1980, notify);
    }

    void add(const char* name, LONG month, LONG day, LONG year, LONG notify = 1) {
        BirthdayEntry e{};
        std::strncpy(e.name, name, sizeof e.name - 1);
        e.dayNumber = dateToDayNumber(month, day, year);
        e.notify = notify;
        people.push_back(e);
        timerList = people.data();
        timerCount = count();
    }

    LONG count() const { return static_cast<LONG>(people.size()); }

    BirthdayEntry& person(const char* name) {
        for (BirthdayEntry& e : people)
            if (std::strcmp(e.name, name) == 0) return e;
        ADD_FAILURE() << "no person " << name;
        return people.front();
    }

    // The list box as the main window fills it: one item "x" per entry in
    // array order, whose handle is the entry's address.
    void fillListBox(const std::vector<BirthdayEntry*>& order) {
        WinSendMsg(listBox, LM_DELETEALL, MPVOID, MPVOID);
        for (BirthdayEntry* e : order)
            appendBirthdayItem(listBox, e);
    }

    std::vector<BirthdayEntry*> arrayOrder() {
        std::vector<BirthdayEntry*> order;
        for (BirthdayEntry& e : people)
            order.push_back(&e);
        return order;
    }

    void setClock(Date d, int hours, int minutes) { os2SetClock(d.year, d.month, d.day, hours, minutes, 0); }

    // Program start at the given time: the main window computes and sorts
    // the list, fills the list box, and runs the first check.
    void start(Date d, int hours, int minutes) {
        setClock(d, hours, minutes);
        recomputeBirthdayList(people.data(), count());
        fillListBox(arrayOrder());
        check();
    }

    // A timer tick at the given time.
    void at(Date d, int hours, int minutes) {
        setClock(d, hours, minutes);
        check();
    }

    void check() { checkNotifications(client, people.data(), count(), &settings); }

    std::vector<BirthdayEntry*> items() {
        std::vector<BirthdayEntry*> result;
        LONG n = LONGFROMMR(WinSendMsg(listBox, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
        for (LONG i = 0; i < n; ++i)
            result.push_back(static_cast<BirthdayEntry*>(
                PVOIDFROMMR(WinSendMsg(listBox, LM_QUERYITEMHANDLE, MPFROMLONG(i), MPVOID))));
        return result;
    }

    std::vector<std::string> itemNames() {
        std::vector<std::string> names;
        for (BirthdayEntry* e : items())
            names.push_back(e ? e->name : "(none)");
        return names;
    }

    std::vector<std::string> arrayNames() {
        std::vector<std::string> names;
        for (const BirthdayEntry& e : people)
            names.push_back(e.name);
        return names;
    }

    // daysUntil of every person as a full recompute at the current clock
    // gives it.
    std::map<std::string, LONG> recomputedDays() {
        std::vector<BirthdayEntry> copy = people;
        recomputeBirthdayList(copy.data(), static_cast<LONG>(copy.size()));
        std::map<std::string, LONG> days;
        for (const BirthdayEntry& e : copy)
            days[e.name] = e.daysUntil;
        return days;
    }

    std::map<std::string, LONG> currentDays() {
        std::map<std::string, LONG> days;
        for (const BirthdayEntry& e : people)
            days[e.name] = e.daysUntil;
        return days;
    }

    void expectListBoxAscending() {
        std::vector<BirthdayEntry*> order = items();
        ASSERT_EQ(static_cast<LONG>(order.size()), count());
        for (std::size_t i = 1; i < order.size(); ++i)
            EXPECT_LE(order[i - 1]->daysUntil, order[i]->daysUntil) << "at item " << i;
    }

    static HAB hab;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
    HWND listBox = NULLHANDLE;
    std::vector<BirthdayEntry> people;
    NotifySettings settings{};
};

HAB EngineTest::hab = NULLHANDLE;

const Date june10{2024, 6, 10};
const Date june11{2024, 6, 11};
const Date june12{2024, 6, 12};

using Events = std::vector<std::string>;

// --- When the daily work and the pass run ----------------------------------

TEST_F(EngineTest, FirstCheckBeforeNotifyTimeRefillsAndThePassWaitsForIt) {
    addAway("Cid", 30);
    addAway("Bob", 7);
    addAway("Dee", 3, 0);
    addAway("Ann", 0);
    // A stale list box in array order, not yet sorted.
    fillListBox(arrayOrder());
    at(june10, 6, 0);

    EXPECT_EQ(itemNames(), (std::vector<std::string>{"Ann", "Dee", "Bob", "Cid"}));
    EXPECT_EQ(items(), arrayOrder()) << "the refill sorts the array and rebuilds the items from it";
    EXPECT_EQ(person("Bob").daysUntil, 7);
    EXPECT_EQ(events, Events{});
    EXPECT_EQ(lastCheckDay, 10);
    EXPECT_EQ(lastDayNumber, dayNumberOf(june10));
    EXPECT_EQ(lastCheckMinutes, 360);

    at(june10, 6, 59);
    EXPECT_EQ(events, Events{});
    at(june10, 7, 0);
    EXPECT_EQ(events, (Events{"box Today is Ann's birthday!!!", "box 1 week until Bob's birthday!"}));
    events.clear();
    at(june10, 7, 1);
    at(june10, 12, 0);
    at(june10, 23, 59);
    EXPECT_EQ(events, Events{}) << "one pass a day";
    EXPECT_EQ(lastCheckMinutes, 23 * 60 + 59);
}

TEST_F(EngineTest, FirstCheckAfterNotifyTimePassesAtOnceAndOnlyOnce) {
    addAway("Bob", 7);
    addAway("Cid", 30);
    start(june10, 9, 0);
    EXPECT_EQ(events, Events{"box 1 week until Bob's birthday!"});
    events.clear();
    at(june10, 9, 52);
    at(june10, 10, 44);
    EXPECT_EQ(events, Events{});
}

TEST_F(EngineTest, ResetAtSixPassesAtOnceAndAgainAtSeven) {
    addAway("Ann", 0);
    addAway("Bob", 7);
    start(june10, 5, 0);
    EXPECT_EQ(events, Events{});

    setClock(june10, 6, 0);
    checkNotifications(client, nullptr, 0, nullptr);
    EXPECT_EQ(lastDayNumber, 0u);
    EXPECT_EQ(lastCheckDay, 0);
    EXPECT_EQ(lastCheckMinutes, -2);
    EXPECT_EQ(events, Events{}) << "the reset alone does nothing else";

    // The list box in the wrong order: the check after the reset refills it.
    fillListBox({&person("Bob"), &person("Ann")});
    check();
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(events, (Events{"box Today is Ann's birthday!!!", "box 1 week until Bob's birthday!"}));
    EXPECT_EQ(lastCheckMinutes, 360);

    events.clear();
    at(june10, 6, 52);
    EXPECT_EQ(events, Events{});
    at(june10, 7, 0);
    EXPECT_EQ(events, (Events{"box Today is Ann's birthday!!!", "box 1 week until Bob's birthday!"}));
    events.clear();
    at(june10, 7, 52);
    EXPECT_EQ(events, Events{});
}

TEST_F(EngineTest, NotifyTimeZeroPassesWithTheFirstCheckAfterMidnight) {
    settings.notifyTime = 0;
    addAway("Ann", 0);
    addAway("Bob", 7);
    start(june10, 23, 58);
    EXPECT_EQ(events, (Events{"box Today is Ann's birthday!!!", "box 1 week until Bob's birthday!"}));
    events.clear();
    at(june10, 23, 59);
    EXPECT_EQ(events, Events{});
    at(june11, 0, 0);
    EXPECT_EQ(events, Events{"box 6 days until Bob's birthday!"});
    EXPECT_EQ(lastCheckMinutes, 0);
}

TEST_F(EngineTest, DisabledNotificationKeepsTheListCurrentWithoutAPass) {
    settings.notificationEnabled = 0;
    addAway("Ann", 0);
    addAway("Bob", 1);
    start(june10, 9, 0);
    at(june11, 9, 0);
    EXPECT_EQ(events, Events{});
    EXPECT_EQ(person("Bob").daysUntil, 0);
    EXPECT_EQ(lastDayNumber, dayNumberOf(june11));
    EXPECT_EQ(lastCheckMinutes, 540);
}

TEST_F(EngineTest, AMonthLaterOnTheSameDayOfTheMonthNothingHappensUntilTheDayChanges) {
    addAway("Bob", 7);
    addAway("Gus", 35);  // 15 July
    start(june10, 9, 0);
    EXPECT_EQ(events, Events{"box 1 week until Bob's birthday!"});
    events.clear();

    at(Date{2024, 7, 10}, 9, 30);
    EXPECT_EQ(events, Events{});
    EXPECT_EQ(lastDayNumber, dayNumberOf(june10));
    EXPECT_EQ(person("Bob").daysUntil, 7) << "the list is a month behind until the day of the month changes";

    at(Date{2024, 7, 11}, 6, 0);
    EXPECT_EQ(events, Events{});
    EXPECT_EQ(currentDays(), recomputedDays()) << "a step of 31 days refills";
    EXPECT_EQ(lastDayNumber, dayNumberOf(Date{2024, 7, 11}));
    at(Date{2024, 7, 11}, 7, 0);
    EXPECT_EQ(events, Events{"box 4 days until Gus's birthday!"});
}

// --- Roll and refill ---------------------------------------------------------

TEST_F(EngineTest, MidnightRollMovesYesterdaysBirthdaysToTheEndWithoutResorting) {
    settings.notificationEnabled = 0;
    addAway("Eve", 200);
    addAway("Ann", 0);
    addAway("Cid", 10);
    addAway("Fay", 364);  // 9 June
    addAway("Abe", 0);
    addAway("Bob", 1);
    start(june10, 12, 0);
    const std::vector<std::string> sorted{"Abe", "Ann", "Bob", "Cid", "Eve", "Fay"};
    ASSERT_EQ(arrayNames(), sorted);
    ASSERT_EQ(itemNames(), sorted);
    const std::vector<BirthdayEntry*> addresses = arrayOrder();

    at(june11, 0, 1);
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"Bob", "Cid", "Eve", "Fay", "Abe", "Ann"}));
    EXPECT_EQ(arrayNames(), sorted) << "a roll leaves the array's order alone";
    EXPECT_EQ(arrayOrder(), addresses);
    EXPECT_EQ(person("Abe").daysUntil, 364);
    EXPECT_EQ(person("Ann").daysUntil, 364);
    EXPECT_EQ(person("Bob").daysUntil, 0);
    EXPECT_EQ(person("Cid").daysUntil, 9);
    EXPECT_EQ(person("Fay").daysUntil, 363);
    EXPECT_EQ(currentDays(), recomputedDays());
    EXPECT_EQ(lastDayNumber, dayNumberOf(june11));

    at(june12, 0, 1);
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"Cid", "Eve", "Fay", "Abe", "Ann", "Bob"}));
    EXPECT_EQ(arrayNames(), sorted);
    EXPECT_EQ(person("Bob").daysUntil, 364);
    EXPECT_EQ(currentDays(), recomputedDays());
    expectListBoxAscending();
}

struct StepCase {
    const char* what;
    Date to;
};
void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.what;
}

class EngineStepTest : public EngineTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(EngineStepTest, AnyStepButOneDayRefills) {
    settings.notificationEnabled = 0;
    addAway("Ann", 0);
    addAway("Bob", 1);
    addAway("Cid", 2);
    addAway("Dee", -1);  // yesterday
    addAway("Eve", 40);
    start(june10, 12, 0);

    at(GetParam().to, 12, 0);
    EXPECT_EQ(events, Events{}) << "no assertion report: nothing was rolled";
    EXPECT_EQ(currentDays(), recomputedDays());
    EXPECT_EQ(items(), arrayOrder()) << "the items are rebuilt from the re-sorted array";
    for (LONG i = 1; i < count(); ++i)
        EXPECT_LE(compareEntries(&people[i - 1], &people[i]), 0);
    EXPECT_EQ(lastDayNumber, dayNumberOf(GetParam().to));
}

INSTANTIATE_TEST_SUITE_P(Steps, EngineStepTest,
                         ::testing::Values(StepCase{"two days on", june12}, StepCase{"one day back", Date{2024, 6, 9}},
                                           StepCase{"a week back", Date{2024, 6, 3}},
                                           StepCase{"a year and a day on", Date{2025, 6, 11}}),
                         [](const auto& info) {
                             std::string s = info.param.what;
                             for (char& c : s)
                                 if (c == ' ') c = '_';
                             return s;
                         });

struct YearLengthCase {
    const char* what;
    Date born;
    Date today;
    LONG daysUntil;
};
void PrintTo(const YearLengthCase& c, std::ostream* os) {
    *os << c.what;
}

class EngineYearLengthTest : public EngineTest, public ::testing::WithParamInterface<YearLengthCase> {};

// A person whose birthday was yesterday, rolled at midnight. The list is
// computed two days before and rolled onto the birthday first: born on
// 29 February, a common year's birthday is 1 March.
TEST_P(EngineYearLengthTest, RollAddsTheLengthOfTheYearAhead) {
    const YearLengthCase& c = GetParam();
    settings.notificationEnabled = 0;
    add("Pat", c.born.month, c.born.day, c.born.year);
    start(dateOf(dayNumberOf(c.today) - 2), 12, 0);
    ASSERT_EQ(person("Pat").daysUntil, 1);
    at(dateOf(dayNumberOf(c.today) - 1), 0, 5);
    ASSERT_EQ(person("Pat").daysUntil, 0);
    at(c.today, 0, 5);
    EXPECT_EQ(person("Pat").daysUntil, c.daysUntil);
    EXPECT_EQ(currentDays(), recomputedDays()) << "the roll agrees with a full recompute";
    EXPECT_EQ(events, Events{});
}

INSTANTIATE_TEST_SUITE_P(
    Years, EngineYearLengthTest,
    ::testing::Values(
        YearLengthCase{"born 1 March, on 2 March before a leap year", {1990, 3, 1}, {2023, 3, 2}, 365},
        YearLengthCase{"born 1 March, on 2 March of a leap year", {1990, 3, 1}, {2024, 3, 2}, 364},
        YearLengthCase{"born 28 February, on 29 February", {1990, 2, 28}, {2024, 2, 29}, 365},
        YearLengthCase{"born 28 February, on 1 March of a common year", {1990, 2, 28}, {2023, 3, 1}, 364},
        YearLengthCase{"born 15 January, in a leap year", {1990, 1, 15}, {2024, 1, 16}, 365},
        YearLengthCase{"born 29 February, on 2 March of a common year", {1988, 2, 29}, {2023, 3, 2}, 364},
        YearLengthCase{"born 29 February, on 2 March before a common year", {1988, 2, 29}, {2025, 3, 2}, 364},
        // After 29 February 2024 the next birthday is 1 March 2025, 366 days on.
        YearLengthCase{"born 29 February, on 1 March of a leap year", {1988, 2, 29}, {2024, 3, 1}, 365},
        // After 31 December the year ahead is the new one.
        YearLengthCase{"born 31 December, on 1 January of a leap year", {1990, 12, 31}, {2024, 1, 1}, 365},
        YearLengthCase{"born 31 December, on 1 January before a leap year", {1990, 12, 31}, {2023, 1, 1}, 364},
        YearLengthCase{"born 31 December, on 1 January after a leap year", {1990, 12, 31}, {2025, 1, 1}, 364}),
    [](const auto& info) {
        std::string s = info.param.what;
        for (char& c : s)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return s;
    });

// Born on 29 February: in a common year the birthday is 1 March, whether
// the notifier ran over midnight or was started that day; the day after,
// the next birthday is the leap day of 2024.
TEST_F(EngineTest, LeapDayBirthdayIsAnnouncedOnFirstMarchOfACommonYear) {
    add("Pat", 2, 29, 1988);
    start(Date{2023, 2, 28}, 9, 0);
    at(Date{2023, 3, 1}, 9, 0);
    at(Date{2023, 3, 2}, 9, 0);
    EXPECT_EQ(person("Pat").daysUntil, 364);
    EXPECT_EQ(events, (Events{"box Tomorrow is Pat's birthday!!", "box Today is Pat's birthday!!!"}));

    events.clear();
    restoreEngineStartState();
    start(Date{2023, 3, 1}, 9, 0);
    EXPECT_EQ(person("Pat").daysUntil, 0);
    EXPECT_EQ(events, Events{"box Today is Pat's birthday!!!"});
}

// Everyone born on one day of the year each, rolled day by day through
// three years with a leap year: after every roll the list agrees with a
// full recompute, the list box stays ascending, and the array is never
// re-sorted.
TEST_F(EngineTest, RollAgreesWithRecomputeEveryDayOfThreeYears) {
    settings.notificationEnabled = 0;
    for (DayNumber n = dateToDayNumber(1, 1, 2000); n <= dateToDayNumber(12, 31, 2000); ++n) {
        Date d = dateOf(n);
        char name[16];
        std::snprintf(name, sizeof name, "P%02d%02d", d.month, d.day);
        add(name, d.month, d.day, 1980 + static_cast<int>(n % 20));
    }
    start(Date{2022, 12, 31}, 12, 0);
    const std::vector<std::string> arrayBefore = arrayNames();
    for (DayNumber n = dateToDayNumber(1, 1, 2023); n <= dateToDayNumber(1, 1, 2026); ++n) {
        Date today = dateOf(n);
        at(today, 0, 1);
        ASSERT_EQ(lastDayNumber, n);
        ASSERT_EQ(currentDays(), recomputedDays()) << today.year << "-" << today.month << "-" << today.day;
        ASSERT_NO_FATAL_FAILURE(expectListBoxAscending());
    }
    EXPECT_EQ(arrayNames(), arrayBefore);
    EXPECT_EQ(events, Events{});
}

// --- The pass ------------------------------------------------------------------

TEST_F(EngineTest, PassSkipsUnmarkedPeopleAndEndsAtTheFirstItemBeyondThreeWeeks) {
    addAway("Ann", 0, 0);
    addAway("Bob", 7);
    addAway("Jon", 14);
    addAway("Hal", 21);
    addAway("Ida", 22);
    start(june10, 6, 0);
    at(june10, 7, 0);
    EXPECT_EQ(events, (Events{"box 1 week until Bob's birthday!", "box 2 weeks until Jon's birthday!",
                              "box 3 weeks until Hal's birthday!"}));

    // The pass walks the list box, not the array: with Ida moved up, it
    // ends there. A later notifyTime re-arms the pass for the same day.
    events.clear();
    fillListBox({&person("Ann"), &person("Bob"), &person("Ida"), &person("Jon"), &person("Hal")});
    settings.notifyTime = 480;
    at(june10, 8, 0);
    EXPECT_EQ(events, Events{"box 1 week until Bob's birthday!"});
}

struct DaysCase {
    ULONG days;
    Events expected;
};
void PrintTo(const DaysCase& c, std::ostream* os) {
    *os << "days " << c.days;
}

class EngineDaysTest : public EngineTest, public ::testing::WithParamInterface<DaysCase> {};

// One marked person on each day from today to 22 days away.
TEST_P(EngineDaysTest, EachEnabledDayRaisesItsMessage) {
    settings.days = GetParam().days;
    for (int d = 0; d <= 22; ++d) {
        char name[8];
        std::snprintf(name, sizeof name, "P%02d", d);
        addAway(name, d);
    }
    start(june10, 9, 0);
    EXPECT_EQ(events, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Days, EngineDaysTest,
    ::testing::Values(DaysCase{1023,
                               {"box Today is P00's birthday!!!", "box Tomorrow is P01's birthday!!",
                                "box 2 days until P02's birthday!", "box 3 days until P03's birthday!",
                                "box 4 days until P04's birthday!", "box 5 days until P05's birthday!",
                                "box 6 days until P06's birthday!", "box 1 week until P07's birthday!",
                                "box 2 weeks until P14's birthday!", "box 3 weeks until P21's birthday!"}},
                      // Without 0x200 nobody is notified on the birthday itself.
                      DaysCase{1023 & ~0x200u,
                               {"box Tomorrow is P01's birthday!!", "box 2 days until P02's birthday!",
                                "box 3 days until P03's birthday!", "box 4 days until P04's birthday!",
                                "box 5 days until P05's birthday!", "box 6 days until P06's birthday!",
                                "box 1 week until P07's birthday!", "box 2 weeks until P14's birthday!",
                                "box 3 weeks until P21's birthday!"}},
                      DaysCase{0x200 | 0x004 | 0x001,
                               {"box Today is P00's birthday!!!", "box 1 week until P07's birthday!",
                                "box 3 weeks until P21's birthday!"}},
                      DaysCase{0, {}}));

// --- Raising a notification ------------------------------------------------------

struct RaiseCase {
    const char* what;
    LONG options;
    const char* playNotify;
    const char* playBirthday;
    std::vector<std::pair<const char*, LONG>> people;  // name and days away
    Events expected;
};
void PrintTo(const RaiseCase& c, std::ostream* os) {
    *os << c.what;
}

class EngineRaiseTest : public EngineTest, public ::testing::WithParamInterface<RaiseCase> {};

TEST_P(EngineRaiseTest, SoundProgramBoxOrBeep) {
    const RaiseCase& c = GetParam();
    settings.options = c.options;
    std::strcpy(settings.playNotify, c.playNotify);
    std::strcpy(settings.playBirthday, c.playBirthday);
    for (const auto& [name, days] : c.people)
        addAway(name, days);
    start(june10, 9, 0);
    EXPECT_EQ(events, c.expected);
}

const std::string playN = std::string("play ") + notifySound;
const std::string playB = std::string("play ") + birthdaySound;
const std::string run = std::string("run ") + birthdayProgram;
const std::string beep = "beep 440 250";

INSTANTIATE_TEST_SUITE_P(
    Raise, EngineRaiseTest,
    ::testing::Values(RaiseCase{"advance sound without box: once, then a beep",
                                0,
                                notifySound,
                                "",
                                {{"Ben", 7}, {"Bob", 7}},
                                {playN, beep}},
                      RaiseCase{
                          "advance without sound or box: beeps", 0, "", "", {{"Ben", 7}, {"Bob", 7}}, {beep, beep}},
                      RaiseCase{"advance sound with box: once, before the first box",
                                optMessageBox,
                                notifySound,
                                "",
                                {{"Ben", 7}, {"Bob", 7}},
                                {playN, "box 1 week until Ben's birthday!", "box 1 week until Bob's birthday!"}},
                      RaiseCase{"program on birthday without box: once per person",
                                optRunOnBirthday,
                                "",
                                birthdayProgram,
                                {{"Amy", 0}, {"Ann", 0}},
                                {run, run}},
                      RaiseCase{"program on birthday with box: before each box",
                                optRunOnBirthday | optMessageBox,
                                "",
                                birthdayProgram,
                                {{"Amy", 0}, {"Ann", 0}},
                                {run, "box Today is Amy's birthday!!!", run, "box Today is Ann's birthday!!!"}},
                      RaiseCase{"birthday sound without box: once, then a beep",
                                0,
                                "",
                                birthdaySound,
                                {{"Amy", 0}, {"Ann", 0}},
                                {playB, beep}},
                      RaiseCase{"birthday sound with box: once",
                                optMessageBox,
                                "",
                                birthdaySound,
                                {{"Amy", 0}, {"Ann", 0}},
                                {playB, "box Today is Amy's birthday!!!", "box Today is Ann's birthday!!!"}},
                      RaiseCase{"run option without a birthday file: boxes alone",
                                optRunOnBirthday | optMessageBox,
                                notifySound,
                                "",
                                {{"Amy", 0}},
                                {"box Today is Amy's birthday!!!"}},
                      RaiseCase{"each sound once per pass",
                                0,
                                notifySound,
                                birthdaySound,
                                {{"Ann", 0}, {"Bob", 7}, {"Ben", 7}},
                                {playB, playN, beep}},
                      RaiseCase{"program on birthday and advance sound",
                                optRunOnBirthday,
                                notifySound,
                                birthdayProgram,
                                {{"Ann", 0}, {"Bob", 7}},
                                {run, playN}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(EngineTest, EachPassStartsTheSoundsAfresh) {
    settings.options = 0;
    std::strcpy(settings.playNotify, notifySound);
    addAway("Bob", 7);
    addAway("Ben", 7);
    start(june10, 9, 0);
    EXPECT_EQ(events, (Events{playN, beep}));
    events.clear();
    at(june11, 9, 0);
    EXPECT_EQ(events, (Events{playN, beep}));
}

TEST_F(EngineTest, PlayRequestsNameTheWindowAndTheTitle) {
    std::strcpy(settings.playNotify, notifySound);
    addAway("Bob", 7);
    boxAnswer = 2;
    start(june10, 9, 0);
    ASSERT_EQ(playRequests.size(), 2u);
    const PlayRequest& play = playRequests[0];
    EXPECT_EQ(play.owner, client);
    EXPECT_EQ(play.file, notifySound);
    EXPECT_EQ(play.flags, 16u);
    EXPECT_TRUE(play.hasTitle);
    EXPECT_EQ(play.title, notifyTitle);
    EXPECT_EQ(play.viewport, NULLHANDLE);
    const PlayRequest& stop = playRequests[1];
    EXPECT_EQ(stop.owner, client);
    EXPECT_FALSE(stop.hasFile);
    EXPECT_EQ(stop.flags, 2u);
    EXPECT_FALSE(stop.hasTitle);
    EXPECT_EQ(stop.viewport, NULLHANDLE);
}

struct AnswerCase {
    const char* what;
    ULONG answer;
    LONG options;
    const char* playNotify;
    const char* playBirthday;
    std::vector<std::pair<const char*, LONG>> people;
    Events expected;
};
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.what;
}

class EngineAnswerTest : public EngineTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(EngineAnswerTest, StopStopsOnlyTheSoundItsNotificationStarted) {
    const AnswerCase& c = GetParam();
    settings.options = optMessageBox | c.options;
    std::strcpy(settings.playNotify, c.playNotify);
    std::strcpy(settings.playBirthday, c.playBirthday);
    boxAnswer = c.answer;
    for (const auto& [name, days] : c.people)
        addAway(name, days);
    start(june10, 9, 0);
    EXPECT_EQ(events, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, EngineAnswerTest,
    ::testing::Values(
        AnswerCase{"Cool lets the sound play",
                   1,
                   0,
                   notifySound,
                   "",
                   {{"Bob", 7}},
                   {playN, "box 1 week until Bob's birthday!"}},
        AnswerCase{
            "Stop stops it", 2, 0, notifySound, "", {{"Bob", 7}}, {playN, "box 1 week until Bob's birthday!", "stop"}},
        AnswerCase{"Stop stops the birthday sound",
                   2,
                   0,
                   "",
                   birthdaySound,
                   {{"Ann", 0}},
                   {playB, "box Today is Ann's birthday!!!", "stop"}},
        AnswerCase{
            "Stop without a sound stops nothing", 2, 0, "", "", {{"Bob", 7}}, {"box 1 week until Bob's birthday!"}},
        AnswerCase{"Stop after a program stops nothing",
                   2,
                   optRunOnBirthday,
                   "",
                   birthdayProgram,
                   {{"Ann", 0}},
                   {run, "box Today is Ann's birthday!!!"}},
        AnswerCase{"Stop in the second box stops nothing",
                   2,
                   0,
                   notifySound,
                   "",
                   {{"Ben", 7}, {"Bob", 7}},
                   {playN, "box 1 week until Ben's birthday!", "stop", "box 1 week until Bob's birthday!"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(EngineTest, TheMessageBoxDescribesItselfAndFitsTheLongestName) {
    const std::string longName(67, 'N');
    addAway(longName.c_str(), 1);
    start(june10, 9, 0);
    ASSERT_EQ(boxes.size(), 1u);
    const Os2MessageBoxRecord& box = boxes[0];
    EXPECT_EQ(box.text, "Tomorrow is " + longName + "'s birthday!!");
    EXPECT_EQ(box.title, notifyTitle);
    EXPECT_EQ(box.parent, HWND_DESKTOP);
    EXPECT_EQ(box.owner, client);
    EXPECT_EQ(box.idWindow, 1u);
    EXPECT_TRUE(box.custom);
    EXPECT_EQ(box.style, 0x4080u);
    EXPECT_EQ(box.icon, testIcon);
    ASSERT_EQ(box.buttons.size(), 2u);
    EXPECT_EQ(box.buttons[0].text, "~Cool!");
    EXPECT_EQ(box.buttons[0].id, 1u);
    EXPECT_EQ(box.buttons[0].style, BS_DEFAULT);
    EXPECT_EQ(box.buttons[1].text, "~Stop");
    EXPECT_EQ(box.buttons[1].id, 2u);
    EXPECT_EQ(box.buttons[1].style, 0);
}

TEST_F(EngineTest, BringToFrontShowsAndRestoresTheFrameBeforeTheBox) {
    settings.options = optBringToFront | optMessageBox;
    addAway("Bob", 7);
    std::vector<bool> visibleDuringBox;
    duringBox = [&](const Os2MessageBoxRecord&) { visibleDuringBox.push_back(WinIsWindowVisible(frame) != FALSE); };

    start(june10, 6, 0);
    WinShowWindow(frame, FALSE);
    ASSERT_FALSE(WinIsWindowVisible(frame));
    at(june10, 7, 0);
    EXPECT_EQ(visibleDuringBox, std::vector<bool>{true});
    EXPECT_TRUE(WinIsWindowVisible(frame));

    WinSetWindowPos(frame, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
    SWP swp;
    WinQueryWindowPos(frame, &swp);
    ASSERT_TRUE(swp.fl & SWP_MINIMIZE);
    checkNotifications(client, nullptr, 0, nullptr);
    at(june10, 8, 0);
    WinQueryWindowPos(frame, &swp);
    EXPECT_FALSE(swp.fl & SWP_MINIMIZE);
    EXPECT_TRUE(swp.fl & SWP_SHOW);
}

TEST_F(EngineTest, WithoutBringToFrontAHiddenFrameStaysHidden) {
    settings.options = 0;
    addAway("Bob", 7);
    start(june10, 6, 0);
    WinShowWindow(frame, FALSE);
    at(june10, 7, 0);
    EXPECT_EQ(events, Events{beep});
    EXPECT_FALSE(WinIsWindowVisible(frame));
}

// --- Nested checks -------------------------------------------------------------

// While a box is up, ticks and the reset form run no pass and, on the same
// day, change nothing. Past midnight the list moves on to the new day while
// the box waits for the user (the window shows the new day); the open pass
// still says what it began with, and the new day's pass follows once its
// time has come.
TEST_F(EngineTest, WhileABoxIsOpenTicksRunNoPassButTheListMovesOnPastMidnight) {
    addAway("Ann", 0);
    addAway("Bob", 7);
    bool nestedDone = false;
    duringBox = [&](const Os2MessageBoxRecord&) {
        if (nestedDone) return;
        nestedDone = true;
        EXPECT_TRUE(checkBusy);
        const LONG day = lastCheckDay, minutes = lastCheckMinutes;
        const DayNumber dayNumber = lastDayNumber;
        const std::vector<std::string> order = itemNames();
        const std::map<std::string, LONG> days = currentDays();
        const std::size_t boxCount = boxes.size();

        // Later the same day: nothing at all.
        setClock(june10, 10, 0);
        checkNotifications(client, nullptr, 0, nullptr);  // the reset form too
        WinPostMsg(client, WM_TIMER, MPFROMSHORT(1), MPVOID);
        os2RunLoopUntil([] { return timerTicks > 0; }, 30000);
        check();
        EXPECT_EQ(timerTicks, 1) << "the tick reached the window while the box was up";
        EXPECT_EQ(lastCheckDay, day);
        EXPECT_EQ(lastCheckMinutes, minutes);
        EXPECT_EQ(lastDayNumber, dayNumber);
        EXPECT_EQ(itemNames(), order);
        EXPECT_EQ(currentDays(), days);

        // Past midnight: the tick rolls the list to the new day, and runs
        // no pass.
        setClock(june11, 0, 1);
        WinPostMsg(client, WM_TIMER, MPFROMSHORT(1), MPVOID);
        os2RunLoopUntil([] { return timerTicks > 1; }, 30000);
        EXPECT_EQ(timerTicks, 2);
        EXPECT_EQ(itemNames(), (std::vector<std::string>{"Bob", "Ann"}));
        EXPECT_EQ(currentDays(), recomputedDays());
        EXPECT_EQ(lastDayNumber, dayNumberOf(june11));
        EXPECT_EQ(lastCheckDay, day);
        EXPECT_EQ(lastCheckMinutes, minutes);
        EXPECT_EQ(boxes.size(), boxCount);
        EXPECT_TRUE(checkBusy);
    };
    start(june10, 9, 0);
    EXPECT_TRUE(nestedDone);
    EXPECT_EQ(events, (Events{"box Today is Ann's birthday!!!", "box 1 week until Bob's birthday!"}));
    EXPECT_FALSE(checkBusy);
    EXPECT_EQ(lastCheckMinutes, 540) << "the time read when the check began";
    EXPECT_EQ(lastCheckDay, 10);

    // The new day's first checks: the list is there already; its pass comes
    // at the notification time.
    events.clear();
    at(june11, 0, 2);
    EXPECT_EQ(events, Events{});
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"Bob", "Ann"}));
    at(june11, 7, 0);
    EXPECT_EQ(events, Events{"box 6 days until Bob's birthday!"});
}

// --- Days missed while the notifier did not run --------------------------------

std::string keptPassDay() {
    char text[32];
    PrfQueryProfileString(HINI_USERPROFILE, "OVNotify", "lastPassDay", "<none>", text, sizeof text);
    return text;
}

void keepPassDay(const char* day) {
    PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "lastPassDay", day);
}

// The last pass ran on 7 June; the computer was off on the 8th, 9th and
// 10th. Reminded on the birthday, one week and two weeks before.
TEST_F(EngineTest, AfterDaysWithoutAPassTheFirstPassRemindsOfWhatTheyMissedOnce) {
    settings.days = 0x200 | 0x004 | 0x002;
    addAway("Ada", 5, 1, june11);   // a week before was 9 June
    addAway("Bob", -2, 1, june11);  // the birthday itself, 9 June
    addAway("Cid", -1, 1, june11);  // 10 June
    addAway("Dee", 7, 1, june11);   // a week before is today: today's pass says it
    addAway("Eve", 6, 1, june11);   // a week before was 10 June
    addAway("Fay", 1, 1, june11);   // no enabled day in the gap, nor today
    addAway("Jon", 12, 1, june11);  // two weeks before was 9 June
    addAway("Hal", 5, 0, june11);   // not marked
    addAway("Ida", -5, 1, june11);  // 6 June, before the gap
    keepPassDay("2024-06-07");
    start(june11, 9, 0);
    EXPECT_EQ(events, (Events{"box Bob's birthday was 2 days ago.", "box Cid's birthday was yesterday.",
                              "box 5 days until Ada's birthday!", "box 6 days until Eve's birthday!",
                              "box 12 days until Jon's birthday!", "box 1 week until Dee's birthday!"}));
    EXPECT_EQ(keptPassDay(), "2024-06-11");

    // Started again later that day: today's reminders as every start after
    // the notification time gives them, and nothing missed any more.
    events.clear();
    restoreEngineStartState();
    start(june11, 10, 0);
    EXPECT_EQ(events, Events{"box 1 week until Dee's birthday!"});
}

// A notifier that kept running while the computer slept: the first pass
// after it woke up reminds of the days it slept through.
TEST_F(EngineTest, DaysSleptThroughAreRemindedOfToo) {
    settings.days = 0x200;
    addAway("Ann", 2);
    start(june10, 9, 0);
    EXPECT_EQ(events, Events{});
    at(Date{2024, 6, 14}, 8, 0);
    EXPECT_EQ(events, Events{"box Ann's birthday was 2 days ago."});
    EXPECT_EQ(keptPassDay(), "2024-06-14");
}

TEST_F(EngineTest, AGapOfMoreThanThreeWeeksLooksBackThreeWeeks) {
    settings.days = 0x200;
    addAway("Ann", -22, 1, june11);
    addAway("Bea", -21, 1, june11);
    addAway("Cal", -10, 1, june11);
    keepPassDay("2024-05-01");
    start(june11, 9, 0);
    EXPECT_EQ(events, (Events{"box Bea's birthday was 21 days ago.", "box Cal's birthday was 10 days ago."}));
}

// A first run (nothing kept), a pass yesterday or today, a day in the
// future (the clock was set back) and a kept text that is no date: today's
// reminders alone, and today is kept.
class EngineNothingMissedTest : public EngineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EngineNothingMissedTest, RemindsOfTodayAlone) {
    settings.days = 0x200 | 0x004;
    addAway("Ann", -1, 1, june11);
    addAway("Bob", 6, 1, june11);
    addAway("Dee", 7, 1, june11);
    if (GetParam()[0] != '\0') keepPassDay(GetParam());
    start(june11, 9, 0);
    EXPECT_EQ(events, Events{"box 1 week until Dee's birthday!"});
    EXPECT_EQ(keptPassDay(), "2024-06-11");
}

INSTANTIATE_TEST_SUITE_P(Kept, EngineNothingMissedTest,
                         ::testing::Values("", "2024-06-10", "2024-06-11", "2024-06-20", "last week", "2024-02-30",
                                           "2024-06-07x"),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// --- Desktop notifications ----------------------------------------------------

class EngineDesktopTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        settings.desktopNotification = 1;
        os2SetNotificationResponder([this](const Os2NotificationRecord& n) {
            notifications.push_back(n);
            events.push_back("notify " + n.summary + ": " + n.body);
            return serverAnswer;
        });
    }
    std::vector<Os2NotificationRecord> notifications;
    ULONG serverAnswer = 0;
};

TEST_F(EngineDesktopTest, ReminderGoesToTheDesktopAndItsActionBringsTheListUp) {
    settings.options = 0;
    addAway("Bob", 7);
    start(june10, 6, 0);
    WinShowWindow(frame, FALSE);
    at(june10, 7, 0);
    EXPECT_EQ(events, (Events{beep, "notify Bob: 1 week until Bob's birthday!"})) << "no box: it does not block";
    ASSERT_EQ(notifications.size(), 1u);
    const Os2NotificationRecord& n = notifications[0];
    EXPECT_EQ(n.hwndNotify, client);
    EXPECT_EQ(n.appName, notifyTitle);
    EXPECT_EQ(n.icon, testIcon);
    EXPECT_EQ(n.action, "Show the birthday list");
    EXPECT_EQ(n.timeout, NTF_TIMEOUT_NEVER);
    EXPECT_FALSE(WinIsWindowVisible(frame));

    WinPostMsg(client, WM_NOTIFICATION, MPFROM2SHORT(n.id, NN_ACTION), MPVOID);
    EXPECT_TRUE(os2RunLoopUntil([&] { return WinIsWindowVisible(frame) != FALSE; }, 30000));
    EXPECT_EQ(boxes.size(), 0u);

    // With the message box too: both, the notification first.
    events.clear();
    settings.options = optMessageBox;
    at(june11, 7, 0);
    EXPECT_EQ(events, (Events{"notify Bob: 6 days until Bob's birthday!", "box 6 days until Bob's birthday!"}));
}

TEST_F(EngineDesktopTest, WithoutANotificationServerTheBoxStandsIn) {
    serverAnswer = NTFERR_NO_SERVER;
    settings.options = 0;
    addAway("Ann", 0);
    addAway("Bob", 7);
    start(june10, 9, 0);
    EXPECT_EQ(events, (Events{beep, "notify Ann: Today is Ann's birthday!!!", "box Today is Ann's birthday!!!", beep,
                              "notify Bob: 1 week until Bob's birthday!", "box 1 week until Bob's birthday!"}));
    // Chosen already: one box each.
    events.clear();
    settings.options = optMessageBox;
    at(june11, 9, 0);
    EXPECT_EQ(events, (Events{"notify Bob: 6 days until Bob's birthday!", "box 6 days until Bob's birthday!"}));
}

TEST_F(EngineDesktopTest, ANotificationTheServerDidNotTakeIsShownInABox) {
    settings.options = 0;
    addAway("Ann", 0);
    addAway("Bob", 7);
    start(june10, 9, 0);
    ASSERT_EQ(notifications.size(), 2u);
    EXPECT_EQ(boxes.size(), 0u);
    // Ann's is closed, then told as failed too late: nothing. Bob's fails.
    WinPostMsg(client, WM_NOTIFICATION, MPFROM2SHORT(notifications[0].id, NN_CLOSED), MPVOID);
    WinPostMsg(client, WM_NOTIFICATION, MPFROM2SHORT(notifications[0].id, NN_FAILED), MPVOID);
    WinPostMsg(client, WM_NOTIFICATION, MPFROM2SHORT(notifications[1].id, NN_FAILED), MPVOID);
    os2RunLoopUntil([&] { return !boxes.empty(); }, 30000);
    os2RunLoopFor(100);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "1 week until Bob's birthday!");
    EXPECT_EQ(boxes[0].title, notifyTitle);
}

// --- A sound that cannot play ----------------------------------------------------

// Said once, with the reason, in the reminder that tried it: in the box, in
// the desktop notification, or in a box of its own when the sound was to be
// the whole reminder. Later reminders are not told again.
TEST_F(EngineDesktopTest, ASoundThatCannotPlaySaysWhyOnce) {
    const char* missing = "C:\\OVENGINETEST\\MISSING.WAV";
    const std::string why = std::string("\n\nNo sound: the sound file ") + missing + " does not exist.";
    std::strcpy(settings.playNotify, missing);
    addAway("Ben", 7);
    addAway("Bob", 7);

    // The desktop: said in the first one's text; the second only beeps.
    start(june10, 9, 0);
    EXPECT_EQ(events, (Events{std::string("play ") + missing, "notify Ben: 1 week until Ben's birthday!" + why,
                              "box 1 week until Ben's birthday!" + why, "notify Bob: 1 week until Bob's birthday!",
                              "box 1 week until Bob's birthday!"}));

    // The next day, with neither box nor desktop: the reminder that could
    // not sound comes in a box, told again no more.
    events.clear();
    settings.desktopNotification = 0;
    settings.options = 0;
    at(june11, 9, 0);
    EXPECT_EQ(events, (Events{std::string("play ") + missing, "box 6 days until Ben's birthday!", beep}));
}

TEST_F(EngineTest, ABeepThatCannotSoundSaysWhyInTheBox) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    settings.options = 0;
    addAway("Bob", 7);
    start(june10, 9, 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], beep);
    EXPECT_EQ(events[1].rfind("box 1 week until Bob's birthday!\n\nNo sound: the sound device could not be used (", 0),
              0u)
        << events[1];
}

// --- A list read anew ----------------------------------------------------------------

class EngineNewReadTest : public EngineTest {
  protected:
    // The list as read anew: the people, and one more due today.
    void readAnew() {
        fresh = people;
        BirthdayEntry cid{};
        std::strcpy(cid.name, "Cid");
        Date d = dateOf(dayNumberOf(june10));
        cid.dayNumber = dateToDayNumber(d.month, d.day, 1975);
        cid.notify = 1;
        fresh.push_back(cid);
        birthdayListReplaced(client, fresh.data(), static_cast<LONG>(fresh.size()), &settings);
    }
    void checkFresh() { checkNotifications(client, fresh.data(), static_cast<LONG>(fresh.size()), &settings); }
    std::vector<BirthdayEntry> fresh;
};

TEST_F(EngineNewReadTest, AfterTodaysPassOnlyTheNewlyDueAreAnnounced) {
    addAway("Ann", 0);
    addAway("Bob", 7);
    start(june10, 9, 0);
    events.clear();
    readAnew();
    EXPECT_EQ(events, Events{"box Today is Cid's birthday!!!"});
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"Ann", "Cid", "Bob"})) << "refilled from the new list";
    for (BirthdayEntry* item : items())
        EXPECT_TRUE(item >= fresh.data() && item < fresh.data() + fresh.size());
    events.clear();
    readAnew();
    setClock(june10, 12, 0);
    checkFresh();
    EXPECT_EQ(events, Events{}) << "nobody twice";
}

TEST_F(EngineNewReadTest, BeforeTodaysPassNobodyIsAnnouncedYet) {
    addAway("Ann", 0);
    addAway("Bob", 7);
    start(june10, 6, 0);
    readAnew();
    EXPECT_EQ(events, Events{});
    setClock(june10, 7, 0);
    checkFresh();
    EXPECT_EQ(events, (Events{"box Today is Ann's birthday!!!", "box Today is Cid's birthday!!!",
                              "box 1 week until Bob's birthday!"}));
}

TEST_F(EngineNewReadTest, ReadWhileABoxIsOpenTheNewlyDueFollowTheBoxes) {
    addAway("Ann", 0);
    addAway("Bob", 7);
    std::vector<std::string> namesDuringBox;
    duringBox = [&](const Os2MessageBoxRecord&) {
        if (!fresh.empty()) return;
        readAnew();
        namesDuringBox = itemNames();
    };
    start(june10, 9, 0);
    EXPECT_EQ(namesDuringBox, (std::vector<std::string>{"Ann", "Cid", "Bob"})) << "refilled at once";
    EXPECT_EQ(events, (Events{"box Today is Ann's birthday!!!", "box 1 week until Bob's birthday!",
                              "box Today is Cid's birthday!!!"}));
    EXPECT_FALSE(checkBusy);
}

// --- Assertion reports -----------------------------------------------------------

TEST_F(EngineTest, AnItemWithoutAnEntryIsReportedAndSkipped) {
    addAway("Bob", 7);
    addAway("Jon", 14);
    addAway("Kim", 15);
    start(june10, 6, 0);
    fillListBox({&person("Bob"), nullptr, &person("Jon")});
    at(june10, 7, 0);
    EXPECT_EQ(events, (Events{"box 1 week until Bob's birthday!", "report Assertion failure in OVNotify line 463.",
                              "box 2 weeks until Jon's birthday!"}));
}

TEST_F(EngineTest, ARollBelowMinusOneIsReportedAndTheEntryStillRolls) {
    settings.notificationEnabled = 0;
    addAway("Ann", 0);
    addAway("Bob", 7);
    start(june10, 12, 0);
    person("Ann").daysUntil = -1;  // a list that was not brought to yesterday
    at(june11, 0, 1);
    EXPECT_EQ(events, Events{"report Assertion failure in OVNotify line 438."});
    EXPECT_EQ(person("Ann").daysUntil, -2 + 365);
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"Bob", "Ann"}));
}

}  // namespace
