// Sound files, in the multimedia sound module: played in the background
// through SDL2_mixer for mciPlayFile (mci.cpp).
//
// A playback owns an audio device for as long as it plays. Every request
// first ends the playback that runs, closing its device; a play request then
// opens a fresh device, loads the file and starts it. When a file ends by
// itself, SDL_mixer's finished hook fires on SDL's audio thread, where the
// device must not be closed. The hook only raises a flag; a small closer
// thread, started with each playback and sleeping on a condition variable,
// wakes up, lets the sound server play the end of the file (the mixer sends
// silence meanwhile), closes the device and ends. So an idle program has no
// device open and no thread of ours running.

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "os2mci.h"
#include "sdlaudio.h"
#include "sdlsound.h"

namespace {

// How long the device stays open after the file's last samples left the
// mixer: its buffer and a sound server still hold them, and closing the
// device would drop them. As for the tone (sdltone.cpp).
constexpr std::chrono::milliseconds tail(150);

// Guards the playback: the mixer, the music and the closer thread.
std::mutex playMutex;
bool mixerOpen = false;
Mix_Music* music = nullptr;
std::thread closer;

// The closer's signals. This mutex is never held while calling SDL_mixer,
// so the finished hook, which runs with SDL's audio lock held, can always
// take it.
std::mutex signalMutex;
std::condition_variable closerSignal;
bool musicFinished = false;  // the hook saw the music end
bool closerRetired = false;  // a request took over; the closer must leave

void onMusicFinished() {
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        musicFinished = true;
    }
    closerSignal.notify_all();
}

// Ends the playback and closes its device. Needs playMutex.
void closeMixer() {
    if (!mixerOpen) return;
    Mix_HookMusicFinished(nullptr);
    Mix_HaltMusic();
    if (music != nullptr) {
        Mix_FreeMusic(music);
        music = nullptr;
    }
    Mix_CloseAudio();
    os2sound::releaseAudio();
    mixerOpen = false;
    os2sound::fileDeviceOpen(false);
}

void closerMain() {
    {
        std::unique_lock<std::mutex> lock(signalMutex);
        closerSignal.wait(lock, [] { return musicFinished || closerRetired; });
        if (closerRetired) return;
        if (closerSignal.wait_for(lock, tail, [] { return closerRetired; })) return;
    }
    std::lock_guard<std::mutex> play(playMutex);
    // A request may have taken over while this thread waited for playMutex;
    // that request then owns the device.
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        if (closerRetired) return;
    }
    closeMixer();
}

// Sends the closer of the last playback away and waits for it. Needs
// playMutex, which it lets go while it waits, since the closer may be
// waiting for it.
void retireCloser(std::unique_lock<std::mutex>& play) {
    if (!closer.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        closerRetired = true;
    }
    closerSignal.notify_all();
    std::thread leaving = std::move(closer);
    play.unlock();
    leaving.join();
    play.lock();
}

// Stops whatever plays and frees everything, also at program exit, so no
// thread is left running when the process ends.
void stopPlayback(std::unique_lock<std::mutex>& play) {
    retireCloser(play);
    closeMixer();
}

struct ExitStop {
    ~ExitStop() {
        std::unique_lock<std::mutex> play(playMutex);
        stopPlayback(play);
    }
} exitStop;

ULONG startPlayback(const char* path) {
    if (!os2sound::acquireAudio()) return PFERR_NO_DEVICE;
    // 44.1 kHz stereo; SDL converts to whatever the hardware wants. A buffer
    // of 2048 frames (46 ms), as for the tone, so that a busy machine does
    // not starve a sound server into gaps; it is also how quickly a stop
    // takes effect.
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 2048, nullptr, 0) != 0) {
        os2sound::noteFailure(Mix_GetError());
        os2sound::releaseAudio();
        return PFERR_NO_DEVICE;
    }
    mixerOpen = true;
    os2sound::fileDeviceOpen(true);
    music = Mix_LoadMUS(path);
    if (music == nullptr) {
        os2sound::noteFailure(Mix_GetError());
        closeMixer();
        return PFERR_CANNOT_PLAY;
    }
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        musicFinished = false;
        closerRetired = false;
    }
    Mix_HookMusicFinished(onMusicFinished);
    if (Mix_PlayMusic(music, 1) != 0) {
        os2sound::noteFailure(Mix_GetError());
        closeMixer();
        return PFERR_CANNOT_PLAY;
    }
    closer = std::thread(closerMain);
    return 0;
}

}  // namespace

namespace os2sound {

ULONG sdlPlay(const char* path) {
    std::unique_lock<std::mutex> play(playMutex);
    stopPlayback(play);
    return startPlayback(path);
}

void sdlStop() {
    std::unique_lock<std::mutex> play(playMutex);
    stopPlayback(play);
}

}  // namespace os2sound
