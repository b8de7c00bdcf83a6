// Reference-counted start and stop of SDL's audio subsystem.

#include "sdlaudio.h"

#include <SDL.h>

#include <mutex>

namespace os2sound {

namespace {
std::mutex audioMutex;
int audioUsers = 0;
}  // namespace

bool acquireAudio() {
    std::lock_guard<std::mutex> lock(audioMutex);
    if (audioUsers == 0) {
        // Without this SDL takes over SIGINT and SIGTERM, and the program no
        // longer ends when it is told to.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    }
    ++audioUsers;
    return true;
}

void releaseAudio() {
    std::lock_guard<std::mutex> lock(audioMutex);
    if (audioUsers == 0) return;
    if (--audioUsers == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace os2sound
