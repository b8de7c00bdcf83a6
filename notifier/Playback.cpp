// playFile in its two builds; see Playback.h.

#include "Playback.h"

#ifdef OVNOTIFY_MULTIMEDIA

#include "os2mci.h"

ULONG playFile(HWND owner, PCSZ file, ULONG flags, PCSZ title, HWND viewport) {
    return mciPlayFile(owner, file, flags, title, viewport);
}

#else

#include "os2dos.h"

ULONG playFile(HWND, PCSZ file, ULONG, PCSZ, HWND) {
    // The file itself is never looked at: a sound becomes a high beep, so
    // it is told apart from the engine's 440 Hz beep for "no sound".
    if (file != nullptr) DosBeep(1400, 250);
    return 0;
}

#endif
