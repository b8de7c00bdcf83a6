// Reference-counted start and stop of SDL's audio, in the sound module.

#include "sdlaudio.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <atomic>
#include <mutex>
#include <string>

namespace os2sound {

namespace {

std::mutex audioMutex;
int audioUsers = 0;
thread_local std::string failure;
std::atomic<bool> fileDevice{false};

// The ALSA library prints its errors on standard error, about eight lines
// each time SDL tries a machine without a sound card ("ALSA lib ... Unknown
// PCM default"). SDL reports the failure itself, and the program says it in
// one line; the library's own lines are dropped.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

bool acquireAudio() {
    std::lock_guard<std::mutex> lock(audioMutex);
    if (audioUsers == 0) {
        // SDL opens the ALSA library as a library of its own; the handler
        // set here is the one it uses.
        snd_lib_error_set_handler(quietAlsa);
        // Without this SDL takes over SIGINT and SIGTERM, and the program no
        // longer ends when it is told to.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            noteFailure(SDL_GetError());
            // SDL_InitSubSystem connects to the session bus before it
            // starts the audio; SDL_Quit lets that go too.
            SDL_Quit();
            return false;
        }
    }
    ++audioUsers;
    return true;
}

void releaseAudio() {
    std::lock_guard<std::mutex> lock(audioMutex);
    if (audioUsers == 0) return;
    // The whole of SDL, not only its audio: the session-bus connection that
    // SDL makes on start goes only with SDL_Quit. SDL serves nothing else
    // in this program.
    if (--audioUsers == 0) SDL_Quit();
}

void fileDeviceOpen(bool open) {
    fileDevice = open;
}

bool fileDeviceIsOpen() {
    return fileDevice;
}

void noteFailure(const char* why) {
    failure = why != nullptr && why[0] != '\0' ? why : "no sound device";
}

const char* lastFailure() {
    return failure.c_str();
}

}  // namespace os2sound
