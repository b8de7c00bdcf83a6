// What the sound tests hear: SDL's disk audio driver writes what it would
// play, in real time, to a file (16-bit samples, 44.1 kHz, in the format the
// device was opened with); these helpers read that recording, analyse the
// tone in it and write test sound files. Where what a user hears from a
// sound server matters, SoundServer runs a server of the test's own and
// records what reaches its output.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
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

// The tone's end: the loudest sample in the last millisecond of the tone,
// as a share of the tone's peak. A tone that fades out ends near 0; one cut
// off by its device ends near 1, which is heard as a click.
double endLoudness(const std::vector<std::int16_t>& samples, const Tone& tone);

// Whether the tone came through whole: no dropout (a millisecond below
// half the peak) between its fades, and no jump in its phase (every period
// within a tenth of the usual one). A busy machine can starve a sound
// server into such gaps now and then; a test measures again then, while a
// fault of the sound itself shows every time.
bool isIntact(const std::vector<std::int16_t>& samples, const Tone& tone);

// The separate sounds of a recording: its stretches with sound, apart where
// at least gapMs of silence lies between them.
std::vector<Tone> soundsIn(const std::vector<std::int16_t>& samples, int gapMs = 100);

// A PulseAudio-compatible sound server of the test's own: PipeWire with its
// PulseAudio layer and WirePlumber, on a session bus of their own
// (dbus-run-session), under the runtime folder of the running test
// (XDG_RUNTIME_DIR), where the test's own sound finds it. Its default sink
// is a null sink "ovtest", whose monitor the test records (parec). It needs
// the test-only packages (scripts/deps.sh --test). The destructor ends the
// server and everything it started.
class SoundServer {
  public:
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Whether the server runs with its sink; when not, problem() says why.
    bool running() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

    // Records what the sink plays (44.1 kHz, 16-bit, stereo) until
    // stopRecording, which gives the left channel's samples.
    bool startRecording();
    std::vector<std::int16_t> stopRecording();

    // Whether the process has a connection to the server open.
    bool connected(pid_t pid) const;

    // How many frames the running recording holds so far.
    std::size_t recordedFrames() const;

  private:
    std::string folder_;
    std::string problem_;
    pid_t server_ = -1;
    pid_t recorder_ = -1;
};

// When a process let go of the sound server, against the recording: a
// thread that notes, every few milliseconds while it runs, the time, how
// much the recording holds and whether the process is connected. From that
// and where a sound ends in the recording, closedAfterEndMs tells how long
// after the sound's end the connection went (the recorder's own latency,
// some 40 ms, makes it look that much earlier).
class ConnectionTimeline {
  public:
    ConnectionTimeline(const SoundServer& server, pid_t pid);
    ~ConnectionTimeline();  // stops the thread
    ConnectionTimeline(const ConnectionTimeline&) = delete;
    ConnectionTimeline& operator=(const ConnectionTimeline&) = delete;

    // Waits until the process has connected and let go again (false after
    // timeoutMs).
    bool waitUntilClosed(int timeoutMs);
    // Milliseconds from the time the recording reached endFrame to the first
    // note of the process no longer connected after having been; negative
    // when it let go before; NaN when it never did.
    double closedAfterEndMs(std::size_t endFrame) const;

  private:
    struct Note {
        double ms;
        std::size_t frames;
        bool connected;
    };
    std::vector<Note> notes() const;
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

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
