// Play-file service of the platform layer (multimedia build only).
#pragma once

#include "os2def.h"

#define PF_PLAY 16  // start playing the file and return at once
#define PF_STOP 2   // stop the active playback

// Plays a sound file asynchronously (PF_PLAY) or stops the active playback
// (PF_STOP, no file). 0 when the playback started (or was stopped);
// non-zero when the file is missing or cannot be played.
ULONG mciPlayFile(HWND hwndOwner, PCSZ pszFile, ULONG ulFlags, PCSZ pszTitle, HWND hwndViewport);
