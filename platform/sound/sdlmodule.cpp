// The sound module's entry: the table that the program finds by name after
// loading the module (module.h). Built twice: os2sound_mm.so with sound
// files (OS2_SOUND_MIXER defined), os2sound_beep.so without.

#include "module.h"
#include "sdlaudio.h"
#include "sdlsound.h"

namespace {

const Os2SoundModule table = {
    OS2_SOUND_MODULE_VERSION,
    os2sound::sdlTone,
#ifdef OS2_SOUND_MIXER
    os2sound::sdlPlay,
    os2sound::sdlStop,
#else
    nullptr,
    nullptr,
#endif
    os2sound::lastFailure,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const Os2SoundModule* os2SoundModule() {
    return &table;
}
