// What the in-process tests of OVNotify share: a temporary home with its own
// user profile, a database written from a list of people, the test clock,
// message boxes answered and recorded, and the program's entry point run
// with something done while its window is up. The test program runs
// headless: Qt's offscreen platform, SDL's dummy audio driver.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "os2pmtest.h"
#include "os2win.h"
#include "ovtest.h"

// The date the tests run on (the clock is set to it, at 06:00, before the
// default notification time of 07:00).
constexpr int testYear = 2026, testMonth = 3, testDay = 1;

struct Person {
    std::string name;
    int daysAway;  // the next birthday, counted from the test date
    bool notify;
    int birthYear = 1970;
};

// Writes an address-book database with one record per person.
void writeDatabase(const std::string& path, const std::vector<Person>& people);
using ovtest::readFile;
using ovtest::writeFile;

// The main window while the program runs: its frame, client and controls.
HWND mainFrame();
HWND mainClient();
HWND mainControl(ULONG id);
// The list box painted into a picture.
QImage grabList();

class NotifierTest : public ovtest::HomeTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs notifierMain with the arguments, as a new start of the program, (after the program name). With
    // whileRunning, once start-up has completed (the first check has run)
    // whileRunning gets the main frame, and then the frame is closed as its
    // system menu's Close does. Gives the exit code.
    int runNotifier(const std::vector<std::string>& args, const std::function<void(HWND)>& whileRunning = {});

    // Runs the program on a database of these people (written into the
    // temporary home as "people.ov").
    int runWith(const std::vector<Person>& people, const std::function<void(HWND)>& whileRunning);

    // Does open (a click that opens a modal dialog) and, once the dialog is
    // up (inside its modal loop), runs inside with the dialog; comes back
    // when the dialog has closed. A dialog that inside leaves open is
    // closed with ~Cancel's result, and the test fails.
    void runDialog(const std::function<void()>& open, const std::function<void(HWND)>& inside);

    void setProfile(const char* app, const char* key, const char* value);
    std::string profileValue(const char* app, const char* key);  // "<missing>" when there is no such key

    std::vector<Os2MessageBoxRecord> boxes;
    // How message boxes are answered; by default MBID_OK, assertion reports No.
    std::function<ULONG(const Os2MessageBoxRecord&)> answer;
};
