// Shared use of SDL's audio subsystem by the beep and the play-file service.
//
// The subsystem is started on first use and shut down again when its last
// user lets go, so an idle program holds no sound-server connection and no
// audio thread. SDL's own init and quit calls are not thread-safe; these two
// serialise them.
#pragma once

namespace os2sound {

// Starts SDL's audio subsystem if no one holds it (SDL's signal handlers
// stay off). False when SDL has no usable audio driver.
bool acquireAudio();

// Gives back one acquireAudio() that succeeded.
void releaseAudio();

}  // namespace os2sound
