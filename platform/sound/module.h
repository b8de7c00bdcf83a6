// The sound module: the part of the sound services that talks to SDL.
//
// DosBeep and mciPlayFile live in the program (beep.cpp, mci.cpp). What
// they sound goes through a small shared module of ours, which the program
// loads with dlopen when the first sound plays: a run that never sounds
// never maps SDL, and the beep-only program never loads SDL2_mixer at all.
// The module links its libraries as any library does, so the package tools
// see what it needs. There are two:
//
//   os2sound_beep.so  the tone (SDL2); loaded by programs that link os2_beep
//   os2sound_mm.so    the tone and sound files (SDL2, SDL2_mixer); loaded by
//                     programs that link os2_mci
//
// A program links one of os2_beep and os2_mci, never both.
//
// The module is looked for relative to the program's own file, in this
// order:
//   1. beside the program: the distribution folder, and a program directory
//      that the installer filled (it copies the module with the notifier);
//   2. ../lib/orvendel/: an installed prefix (bin/OVNotify finds
//      lib/orvendel/os2sound_mm.so), and the build tree (build/bin and
//      build/tests find build/lib/orvendel);
//   3. ../../lib/orvendel/: the build tree's beep-only notifier in
//      build/bin/beep-only.
// A module that is not found or cannot be loaded leaves the program without
// sound, as a missing sound device does.
#pragma once

#include <string>

#include "os2def.h"

extern "C" {

// What a module offers. A module gives the table from its entry function,
// named OS2_SOUND_MODULE_ENTRY; the program uses a table only when its
// version is the one it was built with.
struct Os2SoundModule {
    ULONG version;
    // Sounds the tone and returns when it has been heard: 1 when it
    // sounded, 0 when no device could be had or the device stopped, 2 when
    // the only device there is plays a sound file of this program now (the
    // file is heard; the tone is not).
    int (*tone)(ULONG frequency, ULONG milliseconds);
    // Starts playing the sound file at the host path: 0, PFERR_CANNOT_PLAY
    // or PFERR_NO_DEVICE. Null in a module without sound files.
    ULONG (*play)(const char* path);
    // Stops what plays, if anything. Null in a module without sound files.
    void (*stop)();
    // What the last failure on this thread was, in the libraries' words.
    const char* (*lastError)();
};

typedef const Os2SoundModule* (*Os2SoundModuleEntry)();
}

#define OS2_SOUND_MODULE_ENTRY "os2SoundModule"
#define OS2_SOUND_MODULE_VERSION 1

namespace os2sound {

// The program's module, loaded on the first call; null when it cannot be
// had (said once on standard error, see sayNoSound).
const Os2SoundModule* soundModule();

// The module if it is loaded already, else null; never loads it.
const Os2SoundModule* loadedSoundModule();

// Where the module of that file name is for a program at programFile: the
// first of the places above that holds it, or empty.
std::string findModule(const std::string& programFile, const std::string& moduleName);

// Says on standard error, once in the process's life, that there is no
// sound and why: "<program>: no sound: <reason>". Later calls say nothing,
// so a notifier without sound does not fill a terminal.
void sayNoSound(const std::string& reason);

// Why the module could not be had, in words for the user ("the sound
// module os2sound_mm.so is missing"); empty while it is loaded or not yet
// tried.
std::string moduleProblem();

// What mciQuerySoundProblem tells: the last sound's problem, in words for
// the user, or none (clearSoundProblem) once a sound was heard.
void setSoundProblem(const std::string& problem);
void clearSoundProblem();

}  // namespace os2sound
