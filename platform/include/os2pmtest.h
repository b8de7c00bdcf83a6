// Test seams of the window system, and nothing more: a responder that
// answers message boxes and records what they showed, ways to find windows
// and to drive controls as a user does, and ways to run the message loop for
// a while. The layer defines them; the programs never include this header.
//
// The responder lives in os2_pm (the boxes call it); the driving functions
// are in os2_pmtest, which links Qt's test library.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "os2win.h"

struct Os2MessageBoxButton {
    std::string text;  // as given, "~Cool!" (UTF-8)
    ULONG id = 0;
    LONG style = 0;  // BS_DEFAULT marks the default button
};

// What one message box showed. Texts are UTF-8 (code page 437 bytes are
// converted as the box shows them).
struct Os2MessageBoxRecord {
    HWND parent = 0;
    HWND owner = 0;
    std::string text;
    std::string title;
    ULONG idWindow = 0;
    ULONG style = 0;                           // the MB_ style, or the MB2INFO's flStyle
    bool custom = false;                       // WinMessageBox2
    HPOINTER icon = 0;                         // WinMessageBox2 with MB_CUSTOMICON
    std::vector<Os2MessageBoxButton> buttons;  // the box's buttons, with their ids
    bool ownerEnabled = true;                  // whether the owner's window was enabled while the box was up
};

// Answers every message box: the box is built and shown, its owner disabled,
// then the responder is called and its result is the box's result (it may
// run the loop first, with os2RunLoopFor/os2RunLoopUntil). An empty function
// makes boxes real and modal again.
using Os2MessageBoxResponder = std::function<ULONG(const Os2MessageBoxRecord&)>;
void os2SetMessageBoxResponder(Os2MessageBoxResponder responder);

// --- Loop ----------------------------------------------------------------
// Dispatches posted messages and Qt events until cond() holds or timeoutMs
// has passed; gives cond()'s last value. WM_QUIT taken off the queue is put
// back and ends the wait.
bool os2RunLoopUntil(const std::function<bool()>& cond, int timeoutMs);
void os2RunLoopFor(int ms);
// True when WM_QUIT waits in the queue.
bool os2QuitPosted();

// --- Finding windows (os2_pm) ----------------------------------------------
// The innermost open modal window: a dialog run by WinDlgBox/WinProcessDlg,
// or a message box (then the handle is 0 and os2ActiveMessageBox() is true).
HWND os2ActiveModalDialog();
bool os2ActiveMessageBox();
// Live top-level frames, oldest first.
std::vector<HWND> os2TopLevelFrames();
// The window class of a window ("WC_BUTTON", "WC_LISTBOX", a registered
// class name, "WC_FRAME"), empty for no window.
std::string os2WindowClass(HWND hwnd);

// --- Driving controls (os2_pmtest) ------------------------------------------
// Each goes through the real Qt widget with synthesized input, so the
// control's own notifications fire; messages the control posts (WM_COMMAND)
// are dispatched by the loop afterwards (os2RunLoopFor).
bool os2ClickButton(HWND hwnd);  // push, check or radio button
bool os2ClickListItem(HWND list, int index);
bool os2DoubleClickListItem(HWND list, int index);
bool os2TypeText(HWND entry, const char* text);  // focuses it and types (UTF-8)
bool os2PressKey(HWND hwnd, int qtKey);          // a Qt::Key to the window's focus (0: the open message box)
bool os2FocusControl(HWND hwnd);                 // moves the keyboard focus to it
bool os2SelectComboItem(HWND combo, int index);  // as a user picks it from the list
// Chooses the item with that id in the frame's action bar as a user does
// with the mouse: clicks the bar's item, then each submenu's on the way,
// then the item itself. False when the frame has no such item, or it or a
// submenu on the way is disabled.
bool os2ChooseMenuItem(HWND frame, ULONG id);
// Presses the button with that id (MBID_ or MB2 id) in the open message box.
bool os2AnswerMessageBox(ULONG id);
// Paints the window into a PNG file.
bool os2GrabWindow(HWND hwnd, const char* pngPath);

// --- Fit (os2_pmtest) ---------------------------------------------------------
// What of the window's texts does not fit where it is shown: every control
// of the frame (or, with 0, of the open message box) whose text is wider or
// higher than the room its widget gives it, as the style and font measure
// it, and every two controls that overlap (a group box holds controls and
// overlaps none). One line each, naming the control by its text; empty when
// everything fits.
std::vector<std::string> os2TextsThatDoNotFit(HWND frame);
