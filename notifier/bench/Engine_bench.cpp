// The notification engine on the window system's real list box (offscreen),
// with a full birthday list of 1024 people: the roll by one day at midnight,
// the full refill after any other step, and the notification pass.
//
// The passes raise nothing (no notification day is enabled), so they measure
// the walk itself: over a list spread across the year the walk ends after
// the next three weeks; with everyone within three weeks it covers all
// 1024 items.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BirthdayList.h"
#include "Calendar.h"
#include "Engine.h"
#include "EngineWindow.h"
#include "Settings.h"
#include "os2dos.h"
#include "os2dostest.h"
#include "os2win.h"
#include "ovtest.h"
#include "ovtest_pm.h"

namespace {

const LONG listSize = MAX_BIRTHDAYS;

HWND frame = NULLHANDLE;
HWND client = NULLHANDLE;
HWND listBox = NULLHANDLE;
std::vector<BirthdayEntry> people;
NotifySettings settings{};

MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_MEASUREITEM:
            return MRFROMSHORT(14);
        case WM_DRAWITEM:
            return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void setClock(DayNumber day, int hours, int minutes) {
    LONG month, dayOfMonth, year;
    dayNumberToDate(day, &month, &dayOfMonth, &year);
    os2SetClock(year, month, dayOfMonth, hours, minutes, 0);
}

void check() {
    checkNotifications(client, people.data(), listSize, &settings);
}

// 1024 people whose birthdays follow `first` at `spacing` days (wrapping
// round the year), all marked, then a start as the main window makes it:
// the list computed and sorted, the list box filled, the first check.
void startWith(DayNumber today, DayNumber spacingNumerator, DayNumber spacingDenominator) {
    people.assign(listSize, BirthdayEntry{});
    for (LONG i = 0; i < listSize; ++i) {
        LONG month, day, year;
        dayNumberToDate(today + static_cast<DayNumber>(i) * spacingNumerator / spacingDenominator, &month, &day, &year);
        BirthdayEntry& e = people[i];
        std::snprintf(e.name, sizeof e.name, "Person %04ld", static_cast<long>(i));
        e.dayNumber = dateToDayNumber(month, day, 1950 + i % 50);
        e.notify = 1;
    }
    restoreEngineStartState();
    setClock(today, 9, 0);
    recomputeBirthdayList(people.data(), listSize);
    WinSendMsg(listBox, LM_DELETEALL, MPVOID, MPVOID);
    for (BirthdayEntry& e : people)
        appendBirthdayItem(listBox, &e);
    check();
}

const DayNumber june10 = dateToDayNumber(6, 10, 2024);

// Midnight: every entry one day nearer, about three of them to the end.
void BM_RollByOneDay(benchmark::State& state) {
    settings.notificationEnabled = 0;
    startWith(june10, 365, listSize);
    DayNumber day = june10;
    for (auto _ : state) {
        setClock(++day, 0, 1);
        check();
    }
    if (lastDayNumber != day) state.SkipWithError("the checks did not roll");
    state.SetItemsProcessed(state.iterations() * listSize);
}
BENCHMARK(BM_RollByOneDay);

// A step other than one day: recompute, sort, and rebuild all 1024 items.
void BM_FullRefill(benchmark::State& state) {
    settings.notificationEnabled = 0;
    startWith(june10, 365, listSize);
    for (auto _ : state) {
        checkNotifications(client, nullptr, 0, nullptr);
        check();
    }
    if (lastDayNumber != june10) state.SkipWithError("the checks did not refill");
    state.SetItemsProcessed(state.iterations() * listSize);
}
BENCHMARK(BM_FullRefill);

// One notification pass; state.range(0) is how many days the list spans.
void BM_NotificationPass(benchmark::State& state) {
    settings.notificationEnabled = 1;
    const DayNumber span = static_cast<DayNumber>(state.range(0));
    startWith(june10, span, listSize);
    LONG walked = 0;
    for (LONG i = 0; i < listSize && people[i].daysUntil <= 21; ++i)
        ++walked;
    for (auto _ : state) {
        // notifyTime passed again: the daily work with step 0, then the pass.
        lastCheckMinutes = -1;
        check();
    }
    state.counters["items"] = walked;
    state.SetItemsProcessed(state.iterations() * walked);
}
BENCHMARK(BM_NotificationPass)->Arg(365)->Arg(22);

}  // namespace

int main(int argc, char** argv) {
    // A home of its own, so the drive mapping and the profile never touch
    // the real one; headless windows, no sound.
    ovtest::TempHome home("notifier_engine_bench");
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    HAB hab = ovtest::startWindowSystem();
    ovtest::startMessageQueue();
    WinRegisterClass(hab, ENGINE_WINDOW_CLASS, clientProc, CS_SIZEREDRAW, 0);
    frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, ENGINE_WINDOW_DIALOG, nullptr);
    client = WinWindowFromID(frame, FID_CLIENT);
    listBox = WinWindowFromID(client, IDL_BIRTHDAYS);
    if (!listBox) {
        std::fprintf(stderr, "notifier_engine_bench: no list box\n");
        return 1;
    }
    settings.days = 0;  // a pass looks at every item within three weeks and raises nothing
    settings.notifyTime = 420;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    WinDestroyWindow(frame);
    return 0;
}
