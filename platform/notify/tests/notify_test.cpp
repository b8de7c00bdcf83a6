// WinShowNotification as a desktop shows it: real notification servers from
// Debian (dunst, notification-daemon) on a session bus and an X display of
// the test's own, every call read back from the bus; what the user does
// with a notification comes back to the window. Sessions without a server,
// or with one that cannot be started, are told so.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "os2notify.h"
#include "os2pmtest.h"
#include "os2win.h"
#include "ovtest.h"
#include "ovtest_session.h"
#include "ovtest_x11.h"

namespace {

using ovtest::NotificationServer;
using Kind = NotificationServer::Kind;

// What the window was told: (id, NN_ code).
std::vector<std::pair<USHORT, USHORT>> told;

MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_NOTIFICATION) {
        told.emplace_back(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class NotificationTest : public ovtest::HomeTest {
  protected:
    static void SetUpTestSuite() {
        HAB hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "NotifyTestClient", clientProc, 0, 0);
    }

    void SetUp() override {
        HomeTest::SetUp();
        told.clear();
        frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, 1, nullptr);
        ASSERT_NE(frame, NULLHANDLE);
        client = WinWindowFromID(frame, FID_CLIENT);
        icon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 1);
        ASSERT_NE(icon, NULLHANDLE);
    }

    void TearDown() override {
        if (frame) WinDestroyWindow(frame);
        os2RunLoopFor(0);
        HomeTest::TearDown();
    }

    NOTIFYINFO request(USHORT id, PCSZ summary, PCSZ body) const {
        NOTIFYINFO info{};
        info.cb = sizeof info;
        info.hwndNotify = client;
        info.usId = id;
        info.pszAppName = "Notification Test";
        info.pszSummary = summary;
        info.pszBody = body;
        info.hIcon = icon;
        info.pszAction = "Show the list";
        info.lTimeout = NTF_TIMEOUT_NEVER;
        return info;
    }

    // Runs the loop until the window is told that (id, what).
    bool toldOf(USHORT id, USHORT what, int timeoutMs = 20000) {
        return os2RunLoopUntil(
            [&] { return std::find(told.begin(), told.end(), std::make_pair(id, what)) != told.end(); }, timeoutMs);
    }

    HWND frame = NULLHANDLE, client = NULLHANDLE;
    HPOINTER icon = NULLHANDLE;
};

// --- Sessions with a server -----------------------------------------------------

class NotificationServerTest : public NotificationTest, public testing::WithParamInterface<Kind> {
  protected:
    void SetUp() override {
        NotificationTest::SetUp();
        display = std::make_unique<ovtest::XDisplay>();
        ASSERT_TRUE(display->running()) << display->problem();
        bus = std::make_unique<ovtest::SessionBus>();
        ASSERT_TRUE(bus->running()) << bus->problem();
        server = std::make_unique<NotificationServer>(GetParam());
        ASSERT_TRUE(server->running()) << server->problem();
    }
    void TearDown() override {
        server.reset();
        bus.reset();
        display.reset();
        NotificationTest::TearDown();
    }

    // Whether the server says it reads markup in the body.
    static bool readsMarkup() {
        std::string capabilities;
        ovtest::runShell(
            "dbus-send --session --print-reply --dest=org.freedesktop.Notifications "
            "/org/freedesktop/Notifications org.freedesktop.Notifications.GetCapabilities",
            &capabilities, false);
        return capabilities.find("\"body-markup\"") != std::string::npos;
    }

    void screenshot(const std::string& name) const {
        std::filesystem::create_directories(NOTIFY_SCREENSHOTS);
        ovtest::runShell(std::string("import -window root ") + NOTIFY_SCREENSHOTS + "/" + name + ".png");
    }

    // Runs the loop (the calls go out from it) until the bus saw n calls.
    bool callsMade(std::size_t n) const {
        return os2RunLoopUntil([&] { return server->calls().size() >= n; }, 20000);
    }

    std::unique_ptr<ovtest::XDisplay> display;
    std::unique_ptr<ovtest::SessionBus> bus;
    std::unique_ptr<NotificationServer> server;
};

TEST_P(NotificationServerTest, ShowsWhatItWasGivenAndTellsTheWindowWhatTheUserDid) {
    // The body over two lines, the summary in code page 437 ("Grüße, Ada").
    NOTIFYINFO info = request(7,
                              "Gr\x81\xe1"
                              "e, Ada",
                              "Tomorrow is Ada's birthday!!\nSecond line");
    ASSERT_EQ(WinShowNotification(&info), 0u);
    ASSERT_TRUE(callsMade(1)) << "no Notify call on the bus";
    const ovtest::NotifyCall call = server->calls().at(0);
    EXPECT_EQ(call.appName, "Notification Test");
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.summary, "Grüße, Ada");
    EXPECT_EQ(call.body, "Tomorrow is Ada's birthday!!\nSecond line");
    EXPECT_EQ(call.actions, (std::vector<std::string>{"default", "Show the list"}));
    EXPECT_NE(std::find(call.hints.begin(), call.hints.end(), "image-data"), call.hints.end()) << "no picture";
    EXPECT_EQ(call.timeout, 0) << "it stays until the user closes it";
    if (GetParam() == Kind::Dunst) {
        EXPECT_TRUE(ovtest::waitFor([&] { return server->shown() == 1; }, 10000));
    }
    // Drawn on the display by then (notification-daemon: give it a moment).
    os2RunLoopFor(500);
    screenshot(std::string("notification-") + server->name());

    // The user chooses it.
    ASSERT_TRUE(server->chooseAction());
    EXPECT_TRUE(toldOf(7, NN_ACTION)) << "the window was not told of the choice";

    // One that the user closes is told as closed, once.
    NOTIFYINFO next = request(8, "Bob", "Today is Bob's birthday!!!");
    ASSERT_EQ(WinShowNotification(&next), 0u);
    ASSERT_TRUE(callsMade(2));
    os2RunLoopFor(500);
    ASSERT_TRUE(server->closeAll());
    EXPECT_TRUE(toldOf(8, NN_CLOSED)) << "the window was not told that it went";
    os2RunLoopFor(300);
    EXPECT_EQ(std::count(told.begin(), told.end(), std::make_pair(USHORT(8), USHORT(NN_CLOSED))), 1);
    EXPECT_EQ(std::count(told.begin(), told.end(), std::make_pair(USHORT(8), USHORT(NN_ACTION))), 0);
}

TEST_P(NotificationServerTest, TextIsShownAsWrittenWhereTheServerReadsMarkup) {
    NOTIFYINFO info = request(3, "Tom & Jerry", "Tom & Jerry's <b>birthday</b>");
    ASSERT_EQ(WinShowNotification(&info), 0u);
    ASSERT_TRUE(callsMade(1));
    const ovtest::NotifyCall call = server->calls().at(0);
    // The summary is plain text to every server; the body is escaped for a
    // server that would read markup in it.
    EXPECT_EQ(call.summary, "Tom & Jerry");
    EXPECT_EQ(call.body,
              readsMarkup() ? "Tom &amp; Jerry's &lt;b&gt;birthday&lt;/b&gt;" : "Tom & Jerry's <b>birthday</b>");
    os2RunLoopFor(500);
    screenshot(std::string("markup-") + server->name());
}

TEST_P(NotificationServerTest, AServerThatLeftIsNoServer) {
    server->end();
    NOTIFYINFO info = request(1, "Ada", "Tomorrow");
    EXPECT_EQ(WinShowNotification(&info), static_cast<ULONG>(NTFERR_NO_SERVER));
}

INSTANTIATE_TEST_SUITE_P(Servers, NotificationServerTest, testing::Values(Kind::Dunst, Kind::NotificationDaemon),
                         [](const testing::TestParamInfo<Kind>& info) {
                             return info.param == Kind::Dunst ? "dunst" : "notificationDaemon";
                         });

// --- Sessions without one -----------------------------------------------------------

TEST_F(NotificationTest, WithoutAServerTheCallSaysSoAtOnce) {
    NOTIFYINFO info = request(1, "Ada", "Tomorrow is Ada's birthday!!");
    // No session bus at all (and none in the runtime folder): none is
    // started for the notification.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(WinShowNotification(&info), static_cast<ULONG>(NTFERR_NO_SERVER));
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    EXPECT_EQ(WinShowNotification(&info), static_cast<ULONG>(NTFERR_NO_SERVER));
    // A bus with no server on it, and none it could start.
    ovtest::SessionBus bus;
    ASSERT_TRUE(bus.running()) << bus.problem();
    EXPECT_EQ(WinShowNotification(&info), static_cast<ULONG>(NTFERR_NO_SERVER));
    os2RunLoopFor(200);
    EXPECT_TRUE(told.empty());
}

TEST_F(NotificationTest, AServerThatCannotBeStartedIsToldAsFailed) {
    // The bus knows a server it could start, but starting it fails.
    put("services/org.freedesktop.Notifications.service",
        "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n");
    ovtest::SessionBus bus(below("services"));
    ASSERT_TRUE(bus.running()) << bus.problem();
    NOTIFYINFO info = request(5, "Ada", "Tomorrow is Ada's birthday!!");
    ASSERT_EQ(WinShowNotification(&info), 0u);
    EXPECT_TRUE(toldOf(5, NN_FAILED)) << "the window was not told";
}

TEST_F(NotificationTest, IncompleteRequestsAreRefused) {
    EXPECT_EQ(WinShowNotification(nullptr), static_cast<ULONG>(NTFERR_INVALID));
    NOTIFYINFO info = request(1, "Ada", "Tomorrow");
    info.cb = sizeof info - 1;
    EXPECT_EQ(WinShowNotification(&info), static_cast<ULONG>(NTFERR_INVALID));
    info = request(1, nullptr, "Tomorrow");
    EXPECT_EQ(WinShowNotification(&info), static_cast<ULONG>(NTFERR_INVALID));
}

}  // namespace
