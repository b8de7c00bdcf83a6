// The notifier's main window and entry point, run in-process: a start that
// cannot go on (no database, or one that cannot be read), the window's state
// after start-up, what each list item shows, toggling a person, switching
// all notification off and on, and the list following its file.

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Engine.h"
#include "MainWindow.h"
#include "MarkImage.h"
#include "NotifierFixture.h"
#include "OVNotifySetup.h"
#include "os2dos.h"
#include "os2dostest.h"
#include "os2gpi.h"
#include "ovtest_database.h"

namespace {

const char* const notifyTitle = "Orvendel Birthday Notification";

// The list box's drawing area, painted, and its width.
QListWidget* listWidget() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* l = qobject_cast<QListWidget*>(w); l && l->isVisible()) return l;
    return nullptr;
}

QImage grabItems() {
    QListWidget* l = listWidget();
    if (!l) return QImage();
    QRect area(l->viewport()->mapTo(l, QPoint(0, 0)), l->viewport()->size());
    return l->grab().toImage().copy(area).convertToFormat(QImage::Format_RGB32);
}

// Text pixels of one item row between two columns: darker than the item's
// background and not a mark colour.
int firstTextColumn(const QImage& image, int top, int height, int from, int to, bool fromRight = false) {
    for (int i = 0; i < to - from; ++i) {
        int x = fromRight ? to - 1 - i : from + i;
        for (int y = top; y < top + height && y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) return x;
    }
    return -1;
}

using MainWindowTest = NotifierTest;

TEST_F(MainWindowTest, StartThatCannotGoOnShowsWhyAndEndsWithZero) {
    writeFile(home + "/wrong-magic.ov", std::string("OV200\0\0\0\0\0\0\0", 12));
    writeFile(home + "/short.ov", std::string("OV100\0\0\0\1\0\0\0", 12) + std::string(100, 'x'));
    struct Case {
        std::vector<std::string> args;
        ULONG idString;
        const char* text;
    } cases[] = {
        {{home + "/missing.ov"}, 9003, "Unable to open the specified Orvendel database file."},
        {{home + "/wrong-magic.ov"}, 9003, "Unable to open the specified Orvendel database file."},
        {{home + "/short.ov", home + "/missing.ov"}, 9003, "Unable to open the specified Orvendel database file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("no argument") : c.args[0]);
        boxes.clear();
        std::string clientClass;
        answer = [&](const Os2MessageBoxRecord& box) {
            clientClass = os2WindowClass(box.owner);
            return ULONG(MBID_OK);
        };
        EXPECT_EQ(runNotifier(c.args), 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].idWindow, c.idString);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].title, notifyTitle);
        EXPECT_EQ(boxes[0].style, 0x4040u);
        EXPECT_EQ(boxes[0].parent, HWND_DESKTOP);
        EXPECT_EQ(clientClass, "OVNotify");  // the owner is the main window
        EXPECT_EQ(mainWindow.list, nullptr);
        EXPECT_EQ(lastCheckMinutes, -1) << "no check may run after a failed start";
        EXPECT_EQ(mainFrame(), 0u);
    }
}

TEST_F(MainWindowTest, EmptyListRunsAndEnterDoesNothing) {
    LONG items = -1;
    int rc = runWith({}, [&](HWND) {
        HWND list = mainControl(IDL_BIRTHDAYS);
        items = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
        os2FocusControl(list);
        os2PressKey(list, Qt::Key_Return);
        os2RunLoopFor(20);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(items, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(lastCheckMinutes, 6 * 60);  // the first check ran
    EXPECT_EQ(mainWindow.list, nullptr);  // freed on closing
    EXPECT_EQ(mainWindow.count, 0);
}

// Started at login (--login), the window follows the setup's Minimize and
// Hide; started by the user, it shows whatever they say.
TEST_F(MainWindowTest, WindowAfterStartFollowsMinimizeAndHide) {
    struct Case {
        const char* options;
        bool atLogin;
        bool visible;
        bool minimized;
        bool focusOnList;
    } cases[] = {
        {"0", true, true, false, true},   {"5", true, true, true, false},  {"2", true, false, false, false},
        {"3", true, false, true, false},  {"3", false, true, false, true}, {"5", false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("options ") + c.options + (c.atLogin ? " at login" : " by the user"));
        setProfile("OVNotify", "options", c.options);
        setProfile("OVNotify", "xWindow", "120");
        setProfile("OVNotify", "yWindow", "80");
        SWP pos{};
        BOOL visible = TRUE;
        HWND focus = 0, list = 0;
        writeDatabase(home + "/people.ov", {{"Ada", 3, true}});
        std::vector<std::string> args{home + "/people.ov"};
        if (c.atLogin) args.insert(args.begin(), "--login");
        int rc = runNotifier(args, [&](HWND frame) {
            os2RunLoopFor(50);
            WinQueryWindowPos(frame, &pos);
            visible = WinIsWindowVisible(frame);
            focus = WinQueryFocus(HWND_DESKTOP);
            list = mainControl(IDL_BIRTHDAYS);
        });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(visible != FALSE, c.visible);
        EXPECT_EQ((pos.fl & SWP_MINIMIZE) != 0, c.minimized);
        // Qt gives the focus to the first control of every window it
        // activates, minimized or not, so only the focus on the list of a
        // window shown normally tells something.
        if (c.focusOnList) {
            EXPECT_EQ(focus, list);
        }
        if (c.visible && !c.minimized) {
            EXPECT_EQ(pos.x, 120);
            // The window is placed before it is first shown, when the
            // platform's frame around it is not known yet; the offscreen
            // platform's frame (2 pixels each side) then lowers the window's
            // lower edge by its height. The end-to-end test checks the
            // position on a display without window frames.
            EXPECT_LE(std::abs(pos.y - 80), 4);
        }
    }
}

TEST_F(MainWindowTest, ItemsShowMarkNameDateAndHowFarOff) {
    const std::string longName = "Maximiliane Wilhelmine von Hohenzollern-Sigmaringen";
    std::vector<Person> people = {
        {"Tess", 28, false}, {"Ulf", 21, true, 1999}, {"Vera", 14, false, 2001}, {"Walt", 10, true, 1899},
        {"Xena", 7, true},   {"Yuri", 1, false},      {longName, 0, true},
    };
    setProfile("PM_National", "iDate", "1");
    setProfile("PM_National", "sDate", ".");
    std::vector<std::string> texts;
    std::string marks;
    QImage items;
    QFont font;
    LONG itemHeight = 0;
    int rc = runWith(people, [&](HWND) {
        for (LONG i = 0; i < mainWindow.count; ++i) {
            char text[DATE_COLUMN_MAX];
            texts.push_back(birthdayDateText(text, &mainWindow.list[i], &mainWindow.settings));
        }
        items = grabItems();
        font = listWidget()->font();
        marks = markSequence(grabList());
        itemHeight = mainWindow.itemHeight;
    });
    EXPECT_EQ(rc, 0);
    // 1 March 2026 and the days after it, day-month-year with full stops.
    std::vector<std::string> expected = {"01.03.70  (today!)",    "02.03.70  (tomorrow)",  "08.03.70  (1 week)",
                                         "11.03.1899  (10 days)", "15.03.2001  (2 weeks)", "22.03.99  (3 weeks)",
                                         "29.03.70  (28 days)"};
    EXPECT_EQ(texts, expected);
    // Check mark for a marked person, cross for the others; green and red.
    EXPECT_EQ(marks, "vXvvXvX");

    ASSERT_FALSE(items.isNull());
    ASSERT_GT(itemHeight, 9);
    const int w = items.width();
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        int top = i * itemHeight;
        // The mark: 2 pixels in, vertically centred as the item height gives.
        int markTop = top + itemHeight - 9 - (itemHeight - 9) / 2;
        EXPECT_EQ(markAt(items, 2, markTop), marks[i]);
        // The name from 14 pixels in, cut off 8 pixels before the date column
        // at three fifths of the width.
        int nameStart = firstTextColumn(items, top, itemHeight, 10, w);
        EXPECT_GE(nameStart, 14);
        EXPECT_LE(nameStart, 16);
        int nameEnd = firstTextColumn(items, top, itemHeight, 14, 3 * w / 5 - 8, true);
        EXPECT_GT(nameEnd, 14);
        EXPECT_EQ(firstTextColumn(items, top, itemHeight, 3 * w / 5 - 8, 3 * w / 5), -1) << "gap between columns";
        int dateStart = firstTextColumn(items, top, itemHeight, 3 * w / 5, w);
        EXPECT_GE(dateStart, 3 * w / 5);
        EXPECT_LE(dateStart, 3 * w / 5 + 2);
    }
    // The long name is cut off before the gap, with an ellipsis that ends
    // within its own width of the column's end.
    const int ellipsis = QFontMetrics(font).horizontalAdvance(QChar(0x2026));
    EXPECT_GE(firstTextColumn(items, 0, itemHeight, 14, 3 * w / 5 - 8, true), 3 * w / 5 - 8 - ellipsis);
}

// The widest date text, day-month-year with "-" and a four-digit year,
// fits its column whole: it ends where its font says, short of the item's
// right edge.
TEST_F(MainWindowTest, WidestDateTextFitsItsColumn) {
    os2SetClock(2027, 2, 28, 6, 0);
    setProfile("PM_National", "iDate", "1");
    setProfile("PM_National", "sDate", "-");
    writeFile(home + "/leap.ov",
              ovtest::database({ovtest::databaseRecord("Tobias Lindqvist", dateToDayNumber(2, 29, 2000), 1)}));
    std::string text;
    QImage items;
    QFont font;
    LONG itemHeight = 0;
    int rc = runNotifier({home + "/leap.ov"}, [&](HWND) {
        char buffer[DATE_COLUMN_MAX];
        text = birthdayDateText(buffer, &mainWindow.list[0], &mainWindow.settings);
        items = grabItems();
        font = listWidget()->font();
        itemHeight = mainWindow.itemHeight;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text, "29-02-2000  (tomorrow)");
    ASSERT_FALSE(items.isNull());
    const int w = items.width();
    const int width = QFontMetrics(font).horizontalAdvance(QString::fromStdString(text));
    EXPECT_LE(3 * w / 5 + width, w - 2) << "the column is " << w - 3 * w / 5 << " pixels wide";
    const int end = firstTextColumn(items, 0, itemHeight, 3 * w / 5, w, true);
    EXPECT_GE(end, 3 * w / 5 + width - 3) << "the text is cut off";
    EXPECT_LT(end, w - 2);
}

TEST_F(MainWindowTest, DoubleClickAndEnterToggleThePerson) {
    std::vector<std::string> seen;
    std::vector<LONG> notifyOfFirst;
    int rc = runWith({{"Ada", 3, true}, {"Bob", 5, false}}, [&](HWND) {
        HWND list = mainControl(IDL_BIRTHDAYS);
        seen.push_back(markSequence(grabList()));
        os2DoubleClickListItem(list, 0);
        notifyOfFirst.push_back(mainWindow.list[0].notify);
        seen.push_back(markSequence(grabList()));
        os2DoubleClickListItem(list, 0);
        notifyOfFirst.push_back(mainWindow.list[0].notify);
        seen.push_back(markSequence(grabList()));
        os2ClickListItem(list, 1);
        os2PressKey(list, Qt::Key_Return);
        seen.push_back(markSequence(grabList()));
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"vX", "XX", "vX", "vv"}));
    EXPECT_EQ(notifyOfFirst, (std::vector<LONG>{0, 1}));
}

// The list shows which person Enter acts on: PM's dotted cursor frame
// around the item with the cursor, which Down moves to the next; the items
// keep no selection highlight of their own.
TEST_F(MainWindowTest, TheCursorFrameShowsWhichPersonEnterToggles) {
    QImage before, after;
    std::string marks;
    LONG itemHeight = 0;
    int rc = runWith({{"Ada", 3, true}, {"Bob", 5, false}, {"Cyd", 9, true}}, [&](HWND) {
        HWND list = mainControl(IDL_BIRTHDAYS);
        itemHeight = mainWindow.itemHeight;
        os2FocusControl(list);
        os2RunLoopFor(20);
        before = grabItems();
        os2PressKey(list, Qt::Key_Down);
        os2RunLoopFor(20);
        after = grabItems();
        os2PressKey(list, Qt::Key_Return);
        os2RunLoopFor(20);
        marks = markSequence(grabList());
    });
    EXPECT_EQ(rc, 0);
    ASSERT_GT(itemHeight, 9);
    // The frame's dots in the item's first column, where nothing else is
    // drawn (the mark begins two pixels in).
    auto framed = [&](const QImage& image, int item) {
        int dots = 0;
        for (int y = item * itemHeight; y < (item + 1) * itemHeight; ++y)
            dots += qGray(image.pixel(0, y)) < 128;
        return dots >= itemHeight / 3;
    };
    ASSERT_FALSE(after.isNull());
    EXPECT_TRUE(framed(before, 0));
    EXPECT_FALSE(framed(before, 1));
    EXPECT_FALSE(framed(after, 0));
    EXPECT_TRUE(framed(after, 1));
    EXPECT_FALSE(framed(after, 2));
    // Enter toggled the framed person, Bob.
    EXPECT_EQ(marks, "vvv");
}

TEST_F(MainWindowTest, NotificationEnabledSwitchesMarksAndChecksAtOnce) {
    std::vector<std::string> beeps;
    os2SetBeepObserver([&](ULONG f, ULONG d) { beeps.push_back(std::to_string(f) + "/" + std::to_string(d)); });
    setProfile("OVNotify", "options", "0");
    std::vector<std::string> seen;
    std::vector<ULONG> enabled;
    size_t beepsAtStart = 99, beepsWhenOff = 99;
    int rc = runWith({{"Ada", 7, true}, {"Bob", 9, false}}, [&](HWND) {
        HWND box = mainControl(IDC_NOTIFYENABLED);
        enabled.push_back(mainWindow.settings.notificationEnabled);
        beepsAtStart = beeps.size();
        os2ClickButton(box);  // off: dots at once, no check
        enabled.push_back(mainWindow.settings.notificationEnabled);
        seen.push_back(markSequence(grabList()));
        beepsWhenOff = beeps.size();
        os2ClickButton(box);  // on: marks again, and a complete check at once
        enabled.push_back(mainWindow.settings.notificationEnabled);
        seen.push_back(markSequence(grabList()));
    });
    os2SetBeepObserver({});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(enabled, (std::vector<ULONG>{1, 0, 1}));
    EXPECT_EQ(seen, (std::vector<std::string>{"oO", "vX"}));
    // At 06:00 the check at start-up announces nothing; switching on runs a
    // pass whatever the time: Ada, a week away, gets the beep.
    EXPECT_EQ(beepsAtStart, 0u);
    EXPECT_EQ(beepsWhenOff, 0u);
    EXPECT_EQ(beeps, (std::vector<std::string>{"440/250"}));
}

TEST_F(MainWindowTest, HardwiredColoursIgnoreTheListColours) {
    auto background = [&](const char* options) {
        setProfile("OVNotify", "options", options);
        QRgb pixel = 0;
        std::string marks;
        runWith({{"Ada", 3, true}}, [&](HWND) {
            QImage items = grabItems();
            pixel = items.pixel(items.width() - 2, mainWindow.itemHeight / 2) & 0xffffff;
            marks = markSequence(items);
        });
        EXPECT_EQ(marks, "v");
        return pixel;
    };
    QRgb own = background("0");
    QRgb hardwired = background("32");
    EXPECT_EQ(hardwired, qRgb(204, 204, 204) & 0xffffff);  // CLR_BACKGROUND: the window's light grey
    EXPECT_NE(own, hardwired);
}

// The names in the list box, top first.
std::vector<std::string> listedNames() {
    HWND list = mainControl(IDL_BIRTHDAYS);
    std::vector<std::string> names;
    LONG n = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
    for (LONG i = 0; i < n; ++i) {
        auto* entry =
            static_cast<const BirthdayEntry*>(PVOIDFROMMR(WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMLONG(i), MPVOID)));
        names.push_back(entry != nullptr ? entry->name : "(none)");
    }
    return names;
}

// Another program writes the database the safe way: a new file renamed
// over the old one.
void writeDatabaseSafely(const std::string& path, const std::vector<Person>& people) {
    writeDatabase(path + ".new", people);
    std::filesystem::rename(path + ".new", path);
}

// The file changes while the program runs: the list is read anew within
// moments and shows the new people; a mark the user toggled stays toggled;
// the people due today whom today's pass announced are not announced
// again, and one added who is due today is.
TEST_F(MainWindowTest, TheListFollowsItsFile) {
    os2SetClock(testYear, testMonth, testDay, 9, 0);
    setProfile("OVNotify", "options", "8");  // the message box
    const std::string path = home + "/people.ov";
    std::vector<std::string> before, after;
    std::vector<std::string> marks;
    int rc = runWith({{"Ada", 0, true}, {"Bob", 8, false}}, [&](HWND) {
        before = listedNames();
        os2DoubleClickListItem(mainControl(IDL_BIRTHDAYS), 1);  // Bob marked
        writeDatabaseSafely(path, {{"Ada", 0, true}, {"Bob", 8, false}, {"Cid", 0, true}, {"Dee", 2, false}});
        EXPECT_TRUE(os2RunLoopUntil([] { return mainWindow.count == 4; }, 20000)) << "the file was not read again";
        after = listedNames();
        marks.push_back(markSequence(grabList()));
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(before, (std::vector<std::string>{"Ada", "Bob"}));
    EXPECT_EQ(after, (std::vector<std::string>{"Ada", "Cid", "Dee", "Bob"}));
    EXPECT_EQ(marks, std::vector<std::string>{"vvXv"}) << "Bob's mark as the user set it";
    std::vector<std::string> texts;
    for (const Os2MessageBoxRecord& box : boxes)
        texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Today is Ada's birthday!!!", "Today is Cid's birthday!!!"}));
}

// A file that cannot be read any more leaves the list as it was, and the
// user is told once, not at every change; once it can be read again it is,
// and a later loss is told again.
TEST_F(MainWindowTest, AFileThatCannotBeReadKeepsTheListAndIsToldOnce) {
    const std::string path = home + "/people.ov";
    std::vector<std::string> listed;
    int rc = runWith({{"Ada", 3, true}, {"Bob", 5, false}}, [&](HWND) {
        writeFile(path, "not a birthday list");
        EXPECT_TRUE(os2RunLoopUntil([&] { return boxes.size() == 1; }, 20000)) << "nothing said";
        listed = listedNames();
        writeFile(path, "still not one");
        std::filesystem::permissions(path, std::filesystem::perms::none);
        os2RunLoopFor(2500);
        EXPECT_EQ(boxes.size(), 1u) << "said again";
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        writeDatabaseSafely(path, {{"Cid", 4, true}});
        EXPECT_TRUE(os2RunLoopUntil([] { return mainWindow.count == 1; }, 20000)) << "not read again";
        EXPECT_EQ(listedNames(), std::vector<std::string>{"Cid"});
        std::filesystem::remove(path);
        EXPECT_TRUE(os2RunLoopUntil([&] { return boxes.size() == 2; }, 20000)) << "a new loss not told";
        EXPECT_EQ(listedNames(), std::vector<std::string>{"Cid"});
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(listed, (std::vector<std::string>{"Ada", "Bob"}));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "The Orvendel database file " + path +
                                 " cannot be read any more. The list stays as it was until the file can be read "
                                 "again.");
    EXPECT_EQ(boxes[0].title, notifyTitle);
}

}  // namespace
