// The parts of the sound module that its entry (sdlmodule.cpp) puts into
// the module's table; see module.h for what each one promises.
#pragma once

#include "os2def.h"

namespace os2sound {

// The tone (sdltone.cpp).
int sdlTone(ULONG frequency, ULONG milliseconds);

// Sound files (sdlmixer.cpp), in the multimedia module only.
ULONG sdlPlay(const char* path);
void sdlStop();

}  // namespace os2sound
