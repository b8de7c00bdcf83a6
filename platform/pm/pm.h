// Inner workings of the window system shared by its source files.
//
// Every window of the layer is a record in one table, indexed by its handle
// (handles.h: handles carry their kind). The record keeps what PM keeps
// (class, window procedure, id, parent, owner, style) and the Qt widget that
// shows the window. A destroyed window's record stays, marked destroyed, and
// its handle is not given again, so a message for a window destroyed
// meanwhile is simply dropped.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "os2gpi.h"
#include "os2resdata.h"
#include "os2win.h"

class QMenu;
class QPainter;
class QSystemTrayIcon;

namespace os2pm {

enum class Kind { Frame, Client, Static, GroupBox, Button, CheckBox, Radio, Entry, ListBox, Combo, Mle, Other };

// The parts of a style word that say which of a set it is: PM keeps a
// control's kind and a message box's buttons and icon in its low bits.
constexpr ULONG buttonKindMask = 0x0f;  // BS_PUSHBUTTON ... BS_AUTO3STATE
constexpr ULONG staticKindMask = 0x7f;  // SS_TEXT, SS_GROUPBOX, ...
constexpr ULONG boxButtonsMask = 0x0f;  // MB_OK ... MB_ENTERCANCEL
constexpr ULONG boxIconMask = 0x70;     // MB_ICONQUESTION ... MB_ICONHAND

struct Window {
    HWND hwnd = 0;
    Kind kind = Kind::Other;
    std::string cls;
    PFNWP proc = nullptr;  // what WinSendMsg calls
    ULONG id = 0;
    HWND parent = 0;  // 0: the desktop
    HWND owner = 0;
    ULONG style = 0;
    QPointer<QWidget> widget;
    bool destroyed = false;

    // Frames
    ULONG frameFlags = 0;
    bool isDialog = false;  // proc is a dialog procedure
    HWND client = 0;
    bool creating = false;     // inside WinLoadDlg, before it shows the frame
    bool wantVisible = false;  // WS_VISIBLE as the program last set it
    bool dismissed = false;
    ULONG result = 0;
    HPOINTER icon = 0;
    double duX = 1.5, duY = 1.75;  // pixels per dialog unit
    HWND defaultButton = 0;
    bool sysMenu = false;
    // A frame with a window-list entry while the program has it hidden
    // (windowlist.cpp): the state it comes back in, and its tray icon.
    bool listedHidden = false;
    Qt::WindowStates hiddenState;
    // Where the program moved it while it waits minimized in the taskbar:
    // applied when it is shown (moving an iconic window may bring it up).
    bool movedWhileListed = false;
    QPoint listedPos;
    QPointer<QSystemTrayIcon> trayIcon;
    QPointer<QMenu> trayMenu;

    // Radio buttons: the group (controls from one WS_GROUP to the next).
    int group = 0;
    // List boxes: the item height asked of the owner, 0 until asked.
    int itemHeight = 0;
};

Window* find(HWND hwnd);  // null when there is no such (live) window
Window* create(Kind kind, const std::string& cls);
QWidget* widgetOf(HWND hwnd);
HWND hwndOfWidget(const QWidget* w);      // the window a widget (or its nearest ancestor) shows
std::vector<HWND> childrenOf(HWND hwnd);  // in creation order
std::vector<HWND> topLevelFrames();       // live frames, in creation order
HWND frameOf(HWND hwnd);                  // the top-level frame holding the window

// Registered classes
struct ClassInfo {
    PFNWP proc;
    ULONG style;
};
const ClassInfo* findClass(const std::string& name);

// Application and loop
bool ensureApp();  // creates the QApplication if there is none; false if impossible
// Creates the QApplication on the display (display.cpp); without one that
// can be reached it ends the process with one line on standard error.
void createApplication();
// The program's name to the desktop (os2appid.h), and its own name
// ("OVNotify"), which screen readers tell.
const std::string& applicationId();
std::string programName();
void wakeLoop();
bool hasQueue();  // WinCreateMsgQueue was called (and not undone)
// Dispatches one posted message, or lets Qt handle its events (waiting for
// one when block is set and nothing is queued). Gives false when it took
// WM_QUIT off the queue (which the caller then re-posts or acts on).
bool pumpOnce(bool block);
// The layer's modal loop: runs until done() holds. Gives false when WM_QUIT
// ended it early (WM_QUIT is then posted again for the outer loop).
bool runModalLoop(const std::function<bool()>& done);
void removePosted(HWND hwnd, ULONG msg, ULONG mp1Filter, bool anyMp1);
bool isPosted(HWND hwnd, ULONG msg, ULONG mp1);
bool anyPosted(ULONG msg);

// Modal state: disables the owner's top-level window for the life of the
// object and re-enables it after (when it was enabled before).
class OwnerDisabler {
  public:
    explicit OwnerDisabler(HWND owner);
    explicit OwnerDisabler(QWidget* ownerWindow);
    ~OwnerDisabler();

  private:
    QPointer<QWidget> window_;
    bool wasEnabled_ = false;
};

struct ModalEntry {
    HWND dialog = 0;         // a modal dialog, or 0 for a message box
    QWidget* box = nullptr;  // a message box's widget
};
std::vector<ModalEntry>& modalStack();

// Texts: the one conversion between the programs' char texts and Qt. Bytes
// that are valid UTF-8 are read as UTF-8, anything else as code page 437.
QString toQ(const char* s, long len = -1);
// The text as shown: control characters (but tab and line ends) and
// bidirectional controls become U+FFFD.
QString shownText(QString text);
std::string fromQ(const QString& s);     // UTF-8
QString mnemonicText(const QString& s);  // "~Okay" -> "&Okay", "&" -> "&&"
LONG copyOut(const std::string& text, LONG cchMax, char* buffer);

// Fonts and dialog units
QFont fontFromName(const char* nameSize);  // "8.Helv" -> a font that looks alike
QFont systemFont();  // the system's font ("9.WarpSans"): message boxes, and the measure of dialog units
void dialogUnits(const QFont& font, double* duX, double* duY);
int dialogPixels(double units, double pixelsPerUnit);  // rounded to the nearest pixel

// Geometry: PM coordinates (origin lower left) of a child against its parent.
int parentHeight(HWND hwnd);
int screenHeight();
QRect pmToQt(const RECTL& r, int height);

// Colours (colours.cpp has the rules; gpi.cpp the indices)
QColor colorFromIndex(LONG color, const QWidget* w);
LONG rgbColor(const QColor& c);
constexpr double textContrast = 4.5;     // the least contrast of a text against its background
constexpr double pictureContrast = 3.0;  // of a picture (a mark, a frame) against its background
double contrastRatio(const QColor& a, const QColor& b);
// The colour, or the same hue lighter or darker where it falls short of the
// ratio against the background.
QColor readableOn(const QColor& colour, const QColor& background, double ratio);
// A presentation parameter's colour set into the palette where the
// desktop's scheme stays readable with it.
void setBackgroundParam(QPalette* pal, const QColor& colour, bool disabled);
void setForegroundParam(QPalette* pal, const QColor& colour, bool disabled);

// Presentation spaces
struct PS {
    HPS hps = 0;
    HWND hwnd = 0;
    QPainter* painter = nullptr;  // set while the space draws (owner drawing)
    int height = 0;               // of the drawing area, to turn PM y into Qt y
    LONG color = CLR_NEUTRAL;
    LONG backColor = CLR_BACKGROUND;
    QFont font;
    // Where set, what is drawn is also told here, in order: the texts, and
    // the meanings of the bitmaps (an owner-drawn item's name to screen
    // readers).
    QStringList* drawnTexts = nullptr;
    QStringList* drawnMeanings = nullptr;
};
PS* findPS(HPS hps);
HPS createPS(HWND hwnd, QPainter* painter, int height);
void releasePS(HPS hps);

// Resources
const Os2ResDialog* findDialog(ULONG id);
const Os2ResString* findString(ULONG id);
const Os2ResPointer* findPointer(ULONG id);
const Os2ResBitmap* findBitmap(ULONG id);
bool isPointer(HPOINTER hptr);  // a pointer WinLoadPointer gave
const Os2ResMenu* findMenu(ULONG id);
QIcon pointerIcon(HPOINTER hptr);
QPixmap pointerPixmap(HPOINTER hptr, int size);

// Controls (controls.h has the control kinds)
HWND createControl(const Os2ResWindow& t, HWND parent, QWidget* parentWidget, double duX, double duY, int parentH,
                   const QFont& dialogFont, int* group);
MRESULT controlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void applyParams(QWidget* w, const Os2ResParam* params, int count);
void finishDialogControls(HWND frame, const std::vector<HWND>& controls);
// The field that the static text labels (if any) takes its text as its name.
void nameByLabel(HWND label);
bool setControlText(Window* rec, const QString& text);
bool queryControlText(Window* rec, QString* text);
void setWidgetUpdates(QWidget* w, bool enable);
void raiseWindow(QWidget* w);  // to the top of the stacking order, where the platform has one

// Frames
MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT frameDefault(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void showFrame(Window* frame);
void clickDefaultButton(HWND frame, QWidget* focus);

// The window list (windowlist.cpp): a hidden top-level frame with an entry
// stays within the user's reach, by a tray icon or minimized in the taskbar.
bool hasWindowListEntry(const Window* frame);
bool waitsInTaskbar(const Window* frame);    // hidden, and minimized in the taskbar
void hideToWindowList(Window* frame);        // hides the frame
void leaveWindowList(Window* frame);         // before the frame is shown again
void dropWindowListEntry(Window* frame);     // the frame is dismissed or destroyed
void windowListEntryChanged(Window* frame);  // its icon or title changed
void frameActivated(Window* frame);          // the desktop made it the active window

// Menus (menu.cpp): the frame's action bar made from menu resource id, put
// along the top of the frame widget; gives the height it takes (0 when
// there is no such menu). The frame's size does not count it yet.
int attachMenu(Window* frame, ULONG id);
// Opens the frame's action bar from the keyboard (F10); false without one.
bool openMenuFromKeyboard(HWND frame);

// Timers
void stopTimersOf(HWND hwnd);

// Screen readers (accessible.cpp)
void installAccessibility();
// The widget's role to screen readers (a QAccessible::Role): frames,
// dialogs, message boxes, radio buttons.
void setAccessibleRole(QWidget* w, int role);
QString withoutAmpersands(const QString& text);  // "&Okay" -> "Okay", "&&" -> "&"

// Signals
void installSignalHandlers();
void removeSignalHandlers();
void messageLoopEnded();  // WinGetMsg gave WM_QUIT: an orderly end is under way

}  // namespace os2pm
