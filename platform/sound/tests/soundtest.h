// Helpers of the sound tests: a temporary home, the disk driver's recording,
// tone analysis and test sound files.
//
// Every test program runs with SDL_AUDIODRIVER=disk: SDL writes what it
// would play, in real time, to the file SDL_DISKAUDIOFILE names, in the
// format the device was opened with (16-bit samples, 44.1 kHz).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace soundtest {

constexpr int sampleRate = 44100;

// The temporary folder of this test process (home, profile, files).
const std::string& tempRoot();

// The disk driver's recording file, and helpers around it.
std::string recordingPath();
void removeRecording();
bool recordingExists();
// The recording's samples of the first channel out of the given number.
std::vector<std::int16_t> readRecording(int channels);
// True when the recording has stopped growing, which it does once the
// device is closed (the disk driver writes a buffer every 23 ms while open).
bool recordingIsIdle();

// What a recording holds: the stretch from the first to the last sample
// louder than a small threshold, and the frequency in it, measured from the
// positive-going zero crossings.
struct Tone {
    bool present = false;
    double startMs = 0;
    double lengthMs = 0;
    double frequency = 0;
    int peak = 0;
};
Tone analyseTone(const std::vector<std::int16_t>& samples, std::size_t from = 0,
                 std::size_t to = static_cast<std::size_t>(-1));

// Writes a 16-bit mono WAV file holding a sine tone.
void writeWav(const std::string& path, double frequency, int milliseconds);

// Writes a one-track MIDI file that plays one piano note (69 is A4) for
// the given time.
void writeMidi(const std::string& path, int note, int milliseconds);

// Polls the condition every 20 ms until it holds or the time is up; tests
// wait for what they expect instead of guessing how long a busy machine
// takes.
bool waitFor(const std::function<bool()>& condition, int timeoutMs);
// Waits until the recording holds a tone (channels as for readRecording).
bool waitForTone(int channels, int timeoutMs = 3000);

// Threads of this process right now.
int threadCount();

// Milliseconds since some fixed moment.
double nowMs();
void sleepMs(int ms);

}  // namespace soundtest
