// Shared use of SDL's audio within the sound module: the tone and the sound
// files take SDL's audio subsystem here and give it back.
//
// SDL is started on first use and shut down again when its last user lets
// go, so an idle program holds no sound-server connection, no session-bus
// connection and no audio thread. SDL's own init and quit calls are not
// thread-safe; these two serialise them.
#pragma once

namespace os2sound {

// Starts SDL's audio subsystem if no one holds it (SDL's signal handlers
// stay off, and the ALSA library keeps its complaints off the terminal).
// False when SDL has no usable audio driver; the reason is noted.
bool acquireAudio();

// Gives back one acquireAudio() that succeeded.
void releaseAudio();

// Whether a sound file's playback holds a device of its own now (set by
// the mixer). A tone that finds no device while one does was kept off it by
// that playback, on a driver that has one device only; the file is heard.
void fileDeviceOpen(bool open);
bool fileDeviceIsOpen();

// Notes why sound failed on this thread, and what the module's lastError
// gives.
void noteFailure(const char* why);
const char* lastFailure();

}  // namespace os2sound
