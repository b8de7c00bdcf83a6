// DosBeep: a tone of the given frequency and length, sounded by the sound
// module (module.h; the tone itself is made in sdltone.cpp). The module is
// loaded by the first beep that has something to sound.

#include <mutex>
#include <string>
#include <utility>

#include "module.h"
#include "os2dos.h"
#include "os2dostest.h"

namespace {

constexpr ULONG lowestFrequency = 37;
constexpr ULONG highestFrequency = 32767;

std::mutex observerMutex;
std::function<void(ULONG, ULONG)> beepObserver;

}  // namespace

void os2SetBeepObserver(std::function<void(ULONG frequency, ULONG duration)> observer) {
    std::lock_guard<std::mutex> lock(observerMutex);
    beepObserver = std::move(observer);
}

APIRET DosBeep(ULONG frequency, ULONG duration) {
    std::function<void(ULONG, ULONG)> observer;
    {
        std::lock_guard<std::mutex> lock(observerMutex);
        observer = beepObserver;
    }
    if (observer) observer(frequency, duration);

    if (frequency < lowestFrequency || frequency > highestFrequency) return ERROR_INVALID_FREQUENCY;
    if (duration == 0) return NO_ERROR;

    const Os2SoundModule* module = os2sound::soundModule();
    if (module == nullptr) {
        os2sound::setSoundProblem(os2sound::moduleProblem());
        return ERROR_NOT_READY;
    }
    const int sounded = module->tone(frequency, duration);
    if (sounded == 1) {
        os2sound::clearSoundProblem();
        return NO_ERROR;
    }
    // Kept off the device by the program's own sound file, which is heard:
    // no problem to tell.
    if (sounded == 2) return ERROR_NOT_READY;
    os2sound::sayNoSound(module->lastError());
    os2sound::setSoundProblem(std::string("the sound device could not be used (") + module->lastError() + ")");
    return ERROR_NOT_READY;
}
