// DosBeep: a sine tone of the given frequency and length through SDL audio.
//
// Each beep opens an audio device of its own (44.1 kHz, 16-bit, mono),
// queues the tone a little ahead of the device, waits until the device has
// taken all of it, and closes the device again. SDL's audio thread lets the
// last buffers drain before the close returns, so the call ends once the
// tone has sounded. Nothing stays open between beeps.

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

#include "os2dos.h"
#include "os2dostest.h"
#include "sdlaudio.h"

namespace {

constexpr int sampleRate = 44100;
constexpr ULONG lowestFrequency = 37;
constexpr ULONG highestFrequency = 32767;
// Peak amplitude: loud enough to be heard, with headroom to spare.
constexpr double amplitude = 12000.0;
// Fade in and out over 5 ms so the tone starts and ends without a click.
constexpr ULONG rampSamples = sampleRate * 5 / 1000;
// The tone is generated in slices of 250 ms and queued up to a second
// ahead: an ordinary beep is queued whole, so a busy machine cannot starve
// the device into a gap, and even a very long beep needs only a small
// buffer.
constexpr ULONG sliceSamples = sampleRate / 4;
constexpr Uint32 queueAheadBytes = 4 * sliceSamples * sizeof(Sint16);
// A device that takes no data for this long is stuck: give up rather than
// hang the caller.
constexpr Uint32 stallLimitMs = 2000;

std::mutex observerMutex;
std::function<void(ULONG, ULONG)> beepObserver;

// One beep at a time: overlapping beeps would fight over the recording of
// the disk driver and sound like one noise anyway.
std::mutex beepMutex;

// Writes samples [first, first + count) of the tone into out.
void renderTone(std::vector<Sint16>& out, ULONG first, ULONG count, ULONG total, ULONG frequency) {
    out.resize(count);
    ULONG ramp = std::min(rampSamples, total / 2);
    // Above the Nyquist frequency a tone cannot be produced: it would alias
    // into an audible wrong one. Such tones are inaudible, so play silence.
    bool audible = frequency < sampleRate / 2;
    for (ULONG i = 0; i < count; ++i) {
        ULONG n = first + i;
        double gain = 1.0;
        if (ramp > 0) {
            ULONG edge = std::min(n, total - 1 - n);
            if (edge < ramp) gain = 0.5 - 0.5 * std::cos(std::numbers::pi * edge / ramp);
        }
        // The phase is taken from the absolute sample number, so slices join
        // without a seam.
        double phase = 2.0 * std::numbers::pi * static_cast<double>(frequency) * static_cast<double>(n) / sampleRate;
        out[i] = audible ? static_cast<Sint16>(std::lround(amplitude * gain * std::sin(phase))) : 0;
    }
}

// Feeds the whole tone to the device; false when the device stopped taking
// data.
bool feedTone(SDL_AudioDeviceID device, ULONG frequency, ULONG total) {
    std::vector<Sint16> slice;
    ULONG sent = 0;
    bool started = false;
    Uint32 lastQueued = 0;
    Uint32 lastProgress = SDL_GetTicks();
    while (true) {
        Uint32 queued = SDL_GetQueuedAudioSize(device);
        if (sent == total && queued == 0) return true;
        if (queued < lastQueued || (sent < total && queued < queueAheadBytes)) lastProgress = SDL_GetTicks();
        lastQueued = queued;
        if (sent < total && queued < queueAheadBytes) {
            ULONG count = std::min(sliceSamples, total - sent);
            renderTone(slice, sent, count, total, frequency);
            if (SDL_QueueAudio(device, slice.data(), count * sizeof(Sint16)) != 0) return false;
            sent += count;
            continue;
        }
        // The device starts once the queue is full (or holds the whole
        // tone), so a slow start of this thread cannot leave a gap.
        if (!started) {
            SDL_PauseAudioDevice(device, 0);
            started = true;
        }
        if (SDL_GetTicks() - lastProgress > stallLimitMs) return false;
        SDL_Delay(5);
    }
}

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
    ULONG total = static_cast<ULONG>(static_cast<unsigned long long>(duration) * sampleRate / 1000);
    if (total == 0) return NO_ERROR;

    std::lock_guard<std::mutex> lock(beepMutex);
    if (!os2sound::acquireAudio()) return ERROR_NOT_READY;
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    // No format changes allowed: SDL converts to whatever the hardware wants.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        os2sound::releaseAudio();
        return ERROR_NOT_READY;
    }
    bool sounded = feedTone(device, frequency, total);
    SDL_CloseAudioDevice(device);
    os2sound::releaseAudio();
    return sounded ? NO_ERROR : ERROR_NOT_READY;
}
