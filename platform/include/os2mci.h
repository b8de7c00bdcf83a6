// Play-file service of the platform layer (multimedia build only). The test
// seam is in os2mcitest.h.
#pragma once

#include "os2def.h"

#define PF_PLAY 16  // start playing the file and return at once
#define PF_STOP 2   // stop the active playback

// Results of mciPlayFile besides 0 (success).
#define PFERR_FILE_NOT_FOUND 1  // no file name, a name that maps to no host path, or no such file
#define PFERR_CANNOT_PLAY 2     // the file is there but cannot be read or decoded as sound
#define PFERR_NO_DEVICE 3       // no sound device could be opened
#define PFERR_INVALID_FLAGS 4   // the flags hold neither PF_PLAY nor PF_STOP

// Plays a sound file asynchronously (PF_PLAY) or stops the active playback
// (PF_STOP, no file). 0 when the playback started (or was stopped);
// non-zero when the file is missing or cannot be played.
//
// The file is an OS/2 name, mapped to the host with os2HostPath. Formats:
// WAV, OGG, FLAC, MP3 and MIDI. The file plays once. A play request first
// stops what plays, whether or not the new file can be played. PF_STOP
// wins when both flags are given. The owner, title and viewport are not
// used. While nothing plays no audio device is open.
ULONG mciPlayFile(HWND hwndOwner, PCSZ pszFile, ULONG ulFlags, PCSZ pszTitle, HWND hwndViewport);

// Why the last sound could not be heard, in words for the user: "the sound
// file C:\SOUNDS\DING.WAV does not exist", "the sound device could not be
// used (Connection refused)". The last sound is the last play request with
// a file, or the last DosBeep with something to sound; one that was heard
// clears the text. Copies the text, cut to fit and always terminated, into
// pszText (when cbText is not 0) and returns its whole length: 0 when the
// last sound was heard or none was asked for. Both sound libraries have it
// (os2_mci and os2_beep), so it serves the beep-only build too.
ULONG mciQuerySoundProblem(PSZ pszText, ULONG cbText);
