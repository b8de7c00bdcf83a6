// The sound module's entry: the table that the program finds by name after
// loading the module (module.h). Built twice: os2sound_mm.so with sound
// files (OS2_SOUND_MIXER defined), os2sound_beep.so without.

#include "module.h"
#include "sdlaudio.h"
#include "sdlsound.h"

namespace {

#ifdef OS2_SOUND_MIXER
constexpr auto play = os2sound::sdlPlay;
constexpr auto stop = os2sound::sdlStop;
#else
// Without sound files.
constexpr ULONG (*play)(const char*) = nullptr;
constexpr void (*stop)() = nullptr;
#endif

const Os2SoundModule table = {
    .version = OS2_SOUND_MODULE_VERSION,
    .tone = os2sound::sdlTone,
    .play = play,
    .stop = stop,
    .lastError = os2sound::lastFailure,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const Os2SoundModule* os2SoundModule() {
    return &table;
}
