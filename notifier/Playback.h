// Playback of the notifier's sound files.
//
// The notifier is built twice from this one source. The multimedia build
// (OVNOTIFY_MULTIMEDIA defined) hands each request to the play-file
// service; the beep-only build needs no multimedia support and beeps in
// place of every sound.
#pragma once

#include "os2def.h"

// One play request: the owner window, the sound file's name (null for the
// stop form), the flags (16 to start playing and return at once, 2 to stop
// the active playback), a title (or null) and the viewport window (always
// NULLHANDLE). 0 when the playback started, non-zero when it did not.
//
// Multimedia build: the request goes unchanged to mciPlayFile, whose result
// comes back unchanged. Beep-only build: a request with a file name, whatever
// the flags, sounds DosBeep(1400, 250); one without does nothing; the result
// is always 0.
ULONG playFile(HWND owner, PCSZ file, ULONG flags, PCSZ title, HWND viewport);
