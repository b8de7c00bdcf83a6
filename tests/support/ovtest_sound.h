// What the sound tests hear: SDL's disk audio driver writes what it would
// play, in real time, to a file (16-bit samples, 44.1 kHz, in the format the
// device was opened with); these helpers read that recording, analyse the
// tone in it and write test sound files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ovtest.h"

namespace ovtest {

constexpr int sampleRate = 44100;

// A test in a home of its own that records through SDL's disk driver into
// recordingPath(), so tests never touch the speakers. The recording starts
// empty.
class SoundTest : public HomeTest {
  protected:
    void SetUp() override;
};

// The disk driver's recording file of the running SoundTest, and helpers
// around it.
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

// Waits until the recording holds a tone (channels as for readRecording).
bool waitForTone(int channels, int timeoutMs = 3000);

// Threads of this process right now.
int threadCount();

// Milliseconds since some fixed moment.
double nowMs();
void sleepMs(int ms);

}  // namespace ovtest
