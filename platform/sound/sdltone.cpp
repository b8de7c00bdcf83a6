// The tone of DosBeep, in the sound module: a sine through SDL audio.
//
// Each tone opens an audio device of its own (44.1 kHz, 16-bit, mono),
// queues the tone a little ahead of the device, waits until the device has
// taken all of it, and closes the device again, so nothing stays open or
// connected between beeps.
//
// The tone fades in and out over 5 ms, so it starts and ends without a
// click. A sound server (PulseAudio, PipeWire) still holds the last part of
// the tone when SDL has handed it on, and closing the device drops what the
// server holds: the tone would end short and at full amplitude. So the tone
// is followed by a stretch of silence that the device plays before it is
// closed, long enough for a server's buffers.
//
// The device's buffer is 2048 frames (46 ms), twice SDL's usual: with 1024
// a machine busy on every core starved SDL's feeding of a server into gaps
// in most beeps, with 2048 in none (measured with PipeWire's PulseAudio
// layer at a load of 20 on 8 cores). A beep does not need a short latency.

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

#include "sdlaudio.h"
#include "sdlsound.h"

namespace {

constexpr int sampleRate = 44100;
// Peak amplitude: loud enough to be heard, with headroom to spare.
constexpr double amplitude = 12000.0;
constexpr ULONG rampSamples = sampleRate * 5 / 1000;
constexpr Uint16 bufferFrames = 2048;
// The silence after the tone. With the buffer above, a server held up to
// 37 ms of the tone when the device was closed (PipeWire through SDL's
// pipewire driver; 4 ms through its PulseAudio layer); four times that, and
// still short enough not to be noticed as a wait.
constexpr ULONG tailSamples = sampleRate * 150 / 1000;
// The tone is generated in slices of 250 ms and queued up to a second
// ahead: an ordinary beep is queued whole, so a busy machine cannot starve
// the device into a gap, and even a very long beep needs only a small
// buffer.
constexpr ULONG sliceSamples = sampleRate / 4;
constexpr Uint32 queueAheadBytes = 4 * sliceSamples * sizeof(Sint16);
// A device that takes no data for this long is stuck: give up rather than
// hang the caller.
constexpr Uint32 stallLimitMs = 2000;

// One tone at a time: overlapping tones would sound like one noise anyway.
std::mutex toneMutex;

// Writes samples [first, first + count) of the sound into out: the tone of
// toneSamples samples, then silence.
void renderTone(std::vector<Sint16>& out, ULONG first, ULONG count, ULONG toneSamples, ULONG frequency) {
    out.assign(count, 0);
    ULONG ramp = std::min(rampSamples, toneSamples / 2);
    // Above the Nyquist frequency a tone cannot be produced: it would alias
    // into an audible wrong one. Such tones are inaudible, so play silence.
    if (frequency >= sampleRate / 2) return;
    for (ULONG i = 0; i < count && first + i < toneSamples; ++i) {
        ULONG n = first + i;
        double gain = 1.0;
        if (ramp > 0) {
            ULONG edge = std::min(n, toneSamples - 1 - n);
            if (edge < ramp) gain = 0.5 - 0.5 * std::cos(std::numbers::pi * edge / ramp);
        }
        // The phase is taken from the absolute sample number, so slices join
        // without a seam.
        double phase = 2.0 * std::numbers::pi * static_cast<double>(frequency) * static_cast<double>(n) / sampleRate;
        out[i] = static_cast<Sint16>(std::lround(amplitude * gain * std::sin(phase)));
    }
}

// Feeds the tone and the silence after it to the device and waits until
// the device has taken all of it; false when the device stopped taking data.
bool feedTone(SDL_AudioDeviceID device, ULONG frequency, ULONG toneSamples) {
    const ULONG total = toneSamples + tailSamples;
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
            renderTone(slice, sent, count, toneSamples, frequency);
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

namespace os2sound {

int sdlTone(ULONG frequency, ULONG milliseconds) {
    ULONG toneSamples = static_cast<ULONG>(static_cast<unsigned long long>(milliseconds) * sampleRate / 1000);
    if (toneSamples == 0) return 1;

    std::lock_guard<std::mutex> lock(toneMutex);
    if (!acquireAudio()) return 0;
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = bufferFrames;
    SDL_AudioSpec have{};
    // No format changes allowed: SDL converts to whatever the hardware wants.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        noteFailure(SDL_GetError());
        releaseAudio();
        return fileDeviceIsOpen() ? 2 : 0;
    }
    bool sounded = feedTone(device, frequency, toneSamples);
    if (!sounded) noteFailure("the sound device stopped taking data");
    SDL_CloseAudioDevice(device);
    releaseAudio();
    return sounded ? 1 : 0;
}

}  // namespace os2sound
