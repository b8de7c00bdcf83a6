// mciPlayFile: sound files played in the background by the multimedia
// sound module (module.h; the playback itself is in sdlmixer.cpp). The
// module is loaded by the first request that has a file to play; a stop
// before that has nothing to stop and loads nothing.

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "module.h"
#include "os2dos.h"
#include "os2mci.h"
#include "os2mcitest.h"

namespace {

std::mutex observerMutex;
// Guarded by observerMutex; os2SetPlayFileObserver replaces it, and an empty function means no
// observer.
std::function<void(HWND, PCSZ, ULONG, PCSZ, HWND)> playObserver;

bool isRegularFile(const std::string& path) {
    std::error_code error;
    // The error_code overload makes a missing or unreadable path give false instead of throwing;
    // an empty path is refused before any lookup.
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

void stopPlayback() {
    // loadedSoundModule, not soundModule: a stop never loads the module, and a module without stop
    // is left alone.
    if (const Os2SoundModule* module = os2sound::loadedSoundModule(); module != nullptr && module->stop != nullptr)
        module->stop();
}

}  // namespace

void os2SetPlayFileObserver(
    std::function<void(HWND owner, PCSZ file, ULONG flags, PCSZ title, HWND viewport)> observer) {
    std::lock_guard<std::mutex> lock(observerMutex);
    playObserver = std::move(observer);
}

ULONG mciPlayFile(HWND hwndOwner, PCSZ pszFile, ULONG ulFlags, PCSZ pszTitle, HWND hwndViewport) {
    std::function<void(HWND, PCSZ, ULONG, PCSZ, HWND)> observer;
    {
        std::lock_guard<std::mutex> lock(observerMutex);
        // Copied under the lock and called after it is released, so the mutex is not held while
        // the observer runs.
        observer = playObserver;
    }
    // The observer sees every call, including ones with invalid flags.
    if (observer) observer(hwndOwner, pszFile, ulFlags, pszTitle, hwndViewport);

    if ((ulFlags & (PF_PLAY | PF_STOP)) == 0) return PFERR_INVALID_FLAGS;
    // Every valid call stops what plays first, so a new file replaces the old; with PF_PLAY and
    // PF_STOP both set, the stop wins and 0 is returned.
    stopPlayback();
    if (ulFlags & PF_STOP) return 0;

    if (pszFile == nullptr) return PFERR_FILE_NOT_FOUND;
    std::string path = os2HostPath(pszFile);
    if (!isRegularFile(path)) {
        // The problem text names the file as the caller gave it, not the host path.
        os2sound::setSoundProblem(std::string("the sound file ") + pszFile + " does not exist");
        return PFERR_FILE_NOT_FOUND;
    }
    const Os2SoundModule* module = os2sound::soundModule();
    // A module without play, as in the beep-only build, counts as having no device.
    if (module == nullptr || module->play == nullptr) {
        os2sound::setSoundProblem(module == nullptr ? os2sound::moduleProblem()
                                                    : std::string("the sound module cannot play files"));
        return PFERR_NO_DEVICE;
    }
    ULONG result = module->play(path.c_str());
    if (result == 0) {
        os2sound::clearSoundProblem();
    } else if (result == PFERR_NO_DEVICE) {
        os2sound::sayNoSound(module->lastError());
        os2sound::setSoundProblem(std::string("the sound device could not be used (") + module->lastError() + ")");
    } else {
        os2sound::setSoundProblem(std::string("the sound file ") + pszFile + " cannot be played (" +
                                  module->lastError() + ")");
    }
    return result;
}
