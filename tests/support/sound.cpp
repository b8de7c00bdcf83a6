// The recording of SDL's disk audio driver, tone analysis and test sound
// files.

#include "ovtest_sound.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <numbers>
#include <thread>

namespace ovtest {

namespace {

// The path of the disk driver's output file; SoundTest::SetUp sets it, and each recording helper
// below reads it, so it stays empty until a SoundTest has set up.
std::string recording;

// Writes the value low byte first, as WAV headers and samples need: 0x1234 goes out as 0x34, then
// 0x12.
void put16(std::ofstream& out, std::uint16_t v) {
    char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(b, 2);
}
// Writes the low half first through put16, so 44100 (0x0000AC44) becomes the bytes 44 AC 00 00.
void put32(std::ofstream& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xffff));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}
}  // namespace

// The variables change this process's environment, so only SDL audio opened after this, here or in
// programs started later, writes into the runtime folder's recording.raw.
void SoundTest::SetUp() {
    HomeTest::SetUp();
    recording = runtime + "/recording.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
}

std::string recordingPath() {
    return recording;
}

void removeRecording() {
    std::filesystem::remove(recordingPath());
}

bool recordingExists() {
    return std::filesystem::exists(recordingPath());
}

// Reads interleaved 16-bit frames of the given channel count and keeps only the first channel's
// sample of each; a partial frame at the end fails the read and is dropped. The channel count must
// be 1 to 8 to fit the frame buffer.
std::vector<std::int16_t> readRecording(int channels) {
    std::ifstream in(recordingPath(), std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t frame[8];
    while (in.read(reinterpret_cast<char*>(frame), channels * sizeof(std::int16_t)))
        samples.push_back(frame[0]);
    return samples;
}

// Taken as idle when the file's size does not change over 250 ms. A missing file makes both calls
// fail, and the two failure values compare equal, so it also counts as idle.
bool recordingIsIdle() {
    std::error_code error;
    auto before = std::filesystem::file_size(recordingPath(), error);
    sleepMs(250);
    auto after = std::filesystem::file_size(recordingPath(), error);
    return before == after;
}

// The tone is the span from the first to the last sample louder than 300 in [from, to); peak
// covers the whole range, and to is clipped to the vector's size. At a rate of 44100, a first loud
// sample at 4410 gives startMs 100, measured from sample 0 and not from from.
Tone analyseTone(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    constexpr int threshold = 300;
    Tone tone;
    to = std::min(to, samples.size());
    // first == to marks that no loud sample has been seen yet; last means something only once
    // first has moved.
    std::size_t first = to, last = 0;
    for (std::size_t i = from; i < to; ++i) {
        int v = std::abs(static_cast<int>(samples[i]));
        if (v > threshold) {
            if (first == to) first = i;
            last = i;
        }
        tone.peak = std::max(tone.peak, v);
    }
    // Nothing above the threshold: the tone is not present and only peak is filled in.
    if (first == to) return tone;
    tone.present = true;
    tone.startMs = 1000.0 * first / sampleRate;
    // Both ends count: first 100 and last 199 make 100 samples.
    tone.lengthMs = 1000.0 * (last + 1 - first) / sampleRate;
    // Positive-going zero crossings, placed between samples by linear
    // interpolation; the frequency is whole periods over their span.
    double firstCrossing = -1, lastCrossing = -1;
    int crossings = 0;
    for (std::size_t i = first + 1; i <= last; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // The crossing falls between the two samples in proportion: -100 then 300 put it a
            // quarter of the way, at (i - 1) + 0.25.
            double t = (i - 1) + static_cast<double>(-samples[i - 1]) / (samples[i] - samples[i - 1]);
            if (crossings == 0) firstCrossing = t;
            lastCrossing = t;
            ++crossings;
        }
    }
    // N crossings span N - 1 whole periods: 11 crossings 1000 samples apart at 44100 give 10 *
    // 44100 / 1000 = 441 Hz. With fewer than two crossings the frequency keeps Tone's default.
    if (crossings >= 2) tone.frequency = (crossings - 1) * sampleRate / (lastCrossing - firstCrossing);
    return tone;
}

// The loudest sample in the tone's last millisecond over its peak: low when the tone has faded by
// its end, near 1 when it stops at full level. An absent or silent tone gives 0.
double endLoudness(const std::vector<std::int16_t>& samples, const Tone& tone) {
    if (!tone.present || tone.peak == 0) return 0;
    // Turns startMs + lengthMs back into samples, which recovers analyseTone's last + 1, and
    // subtracts 1; the index is then clipped to the vector's end.
    auto last = static_cast<std::size_t>(std::lround((tone.startMs + tone.lengthMs) * sampleRate / 1000.0)) - 1;
    last = std::min(last, samples.size() - 1);
    int loudest = 0;
    // Covers sampleRate / 1000 + 1 samples ending at last, starting at 0 when last comes too early
    // for that.
    for (std::size_t i = last >= sampleRate / 1000 ? last - sampleRate / 1000 : 0; i <= last; ++i)
        loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
    return static_cast<double>(loudest) / tone.peak;
}

// Checks the steady middle of a tone: each 1 ms block from 10 ms after its start to 10 ms before
// its end must reach half the peak, and successive upward zero crossings there must be one period
// apart, give or take a tenth.
bool isIntact(const std::vector<std::int16_t>& samples, const Tone& tone) {
    if (!tone.present || tone.frequency <= 0) return false;
    const std::size_t ms = sampleRate / 1000;
    const auto first = static_cast<std::size_t>(std::lround(tone.startMs * sampleRate / 1000.0));
    // The end is clipped to the vector; lengthMs in samples is truncated, not rounded.
    const auto end = std::min(samples.size(), first + static_cast<std::size_t>(tone.lengthMs * sampleRate / 1000.0));
    // Between the fades (10 ms at either end, to spare lossy formats' blur).
    for (std::size_t at = first + 10 * ms; at + 11 * ms <= end; at += ms) {
        int loudest = 0;
        for (std::size_t i = at; i < at + ms; ++i)
            loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
        // A dip below half the peak, as a gap or dropout leaves, fails the tone.
        if (loudest < tone.peak / 2) return false;
    }
    // The period in samples: 441 Hz at a rate of 44100 gives 100.
    const double period = sampleRate / tone.frequency;
    double previous = -1;
    for (std::size_t i = first + 10 * ms; i + 10 * ms < end; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            double t = (i - 1) + static_cast<double>(-samples[i - 1]) / (samples[i] - samples[i - 1]);
            // With a period of 100, crossings 112 samples apart differ by 12, more than the
            // allowed 10, and fail; the first crossing only sets previous.
            if (previous >= 0 && std::abs(t - previous - period) > period / 10) return false;
            previous = t;
        }
    }
    return true;
}

// Splits the samples into separate sounds: loud samples (over 300) closer together than gapMs
// belong to one sound, and each sound is analysed on its own range, so each startMs still counts
// from the recording's first sample.
std::vector<Tone> soundsIn(const std::vector<std::int16_t>& samples, int gapMs) {
    constexpr int threshold = 300;
    // The gap in samples: 50 ms at a rate of 44100 is 2205.
    const std::size_t gap = static_cast<std::size_t>(gapMs) * sampleRate / 1000;
    std::vector<Tone> sounds;
    std::size_t first = 0, last = 0;
    bool inSound = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(static_cast<int>(samples[i])) <= threshold) continue;
        // A loud sample at least a gap after the previous loud one closes the current sound at
        // last + 1 and starts a new one.
        if (inSound && i - last >= gap) {
            sounds.push_back(analyseTone(samples, first, last + 1));
            inSound = false;
        }
        if (!inSound) first = i;
        inSound = true;
        last = i;
    }
    // A sound still going at the end of the samples is kept too.
    if (inSound) sounds.push_back(analyseTone(samples, first, last + 1));
    return sounds;
}

namespace {

// The arguments go through the shell as given, so they may carry redirections; returns what pactl
// wrote and, when asked, its exit status.
std::string pactl(const std::string& arguments, int* status = nullptr) {
    std::string output;
    int rc = runShell("pactl " + arguments, &output, false);
    if (status != nullptr) *status = rc;
    return output;
}

}  // namespace

// Any failure sets problem_ and returns at once, leaving the later steps undone.
SoundServer::SoundServer() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The runtime folder must be an absolute path.
    if (runtime == nullptr || runtime[0] != '/') {
        problem_ = "no runtime folder (XDG_RUNTIME_DIR) for the sound server";
        return;
    }
    folder_ = runtime;
    // Each program is checked before anything starts, so a missing one is reported by its name.
    for (const char* program :
         {"dbus-run-session", "pipewire", "pw-cli", "pipewire-pulse", "wireplumber", "pactl", "parec"})
        if (!haveProgram(program)) {
            problem_ = std::string(program) + " is not installed (scripts/deps.sh --test installs it)";
            return;
        }
    // The server's own variables: no display (PipeWire would ring the X
    // bell through it) and no session bus but the one it gets.
    std::vector<std::pair<const char*, std::string>> saved;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) {
        // Only variables that were set are saved; the others are unset before and after, so they
        // need no restoring.
        if (const char* value = std::getenv(variable)) saved.emplace_back(variable, value);
        unsetenv(variable);
    }
    // PipeWire first: its PulseAudio layer and WirePlumber are clients of
    // it, and the layer stays broken when it starts too early.
    RunOptions together;
    together.errorsToOutput = true;
    // Inside the private D-Bus session the shell asks pw-cli up to 200 times, 50 ms apart, before
    // it starts WirePlumber and the PulseAudio layer; wait keeps the shell, and with it the
    // session, alive while they run. Output and errors go to soundserver.log.
    server_ = startProgram({"dbus-run-session", "--", "sh", "-c",
                            "pipewire & "
                            "for i in $(seq 200); do pw-cli info 0 >/dev/null 2>&1 && break; sleep 0.05; done; "
                            "wireplumber & pipewire-pulse & wait"},
                           folder_ + "/soundserver.log", together, true);
    // The test's own process gets back its variables once the server has started.
    for (const auto& [variable, value] : saved)
        setenv(variable, value.c_str(), 1);

    // The server's log is appended to each failure message.
    auto log = [this] { return "\n" + readFile(folder_ + "/soundserver.log"); };
    int status = -1;
    // The comma expression runs pactl, which sets status, and then tests that status, until the
    // PulseAudio layer answers or the 30000 ms limit passes.
    if (!waitFor([&] { return pactl("info >/dev/null", &status), status == 0; }, 30000, 50)) {
        problem_ = "the sound server did not start" + log();
        return;
    }
    // On a slow, loaded machine the PulseAudio layer answers before it can
    // make sinks ("Not supported"): it is asked again until it can.
    auto sinkIsDefault = [&] {
        // The sink is loaded only when the short listing lacks it, so a retry after a half success
        // does not load a second one; success needs the default sink to read back exactly
        // "ovtest\n".
        if (pactl("list short sinks").find("\tovtest\t") == std::string::npos) {
            pactl("load-module module-null-sink sink_name=ovtest >/dev/null", &status);
            if (status != 0) return false;
        }
        pactl("set-default-sink ovtest", &status);
        return status == 0 && pactl("get-default-sink") == "ovtest\n";
    };
    if (!waitFor(sinkIsDefault, 30000, 100))
        problem_ = "the null sink \"ovtest\" could not be made the default sink" + log();
}

// The recorder reads the server's monitor, so it is ended before the server.
SoundServer::~SoundServer() {
    endProgram(recorder_);
    endProgram(server_, true);
}

// Records the ovtest sink's monitor as raw 16-bit little-endian stereo at 44100 frames a second
// with parec; returns false without a running server or when no data arrives.
bool SoundServer::startRecording() {
    if (!running()) return false;
    const std::string file = folder_ + "/ovtest-monitor.raw";
    // Not the last recording's file: its size would pass for this one's.
    std::error_code error;
    std::filesystem::remove(file, error);
    recorder_ = startProgram({"parec", "--device=ovtest.monitor", "--format=s16le", "--rate=44100", "--channels=2",
                              "--raw", "--latency-msec=40"},
                             file);
    // Recording: the monitor delivers silence while nothing plays.
    return waitFor([&] { return std::filesystem::file_size(file, error) >= sampleRate / 10 * 4 && !error; }, 30000);
}

// Ends parec and keeps the left channel of each 4-byte frame of its file; recorder_ -1 marks that
// no recorder runs.
std::vector<std::int16_t> SoundServer::stopRecording() {
    endProgram(recorder_);
    recorder_ = -1;
    std::ifstream in(folder_ + "/ovtest-monitor.raw", std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame))
        samples.push_back(frame[0]);
    return samples;
}

// Looks for the pid among the server's clients in pactl's long listing, which takes one pactl run
// per call.
bool SoundServer::connected(pid_t pid) const {
    return pactl("list clients").find("application.process.id = \"" + std::to_string(pid) + "\"") != std::string::npos;
}

// Frames recorded so far: the file's bytes over 4 (two 16-bit channels), or 0 when the file cannot
// be measured.
std::size_t SoundServer::recordedFrames() const {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(folder_ + "/ovtest-monitor.raw", error);
    return error ? 0 : static_cast<std::size_t>(bytes / 4);
}

// State shared by the sampling thread and the timeline object; the thread holds a raw pointer to
// it, which stays valid because the unique_ptr never moves it.
struct ConnectionTimeline::Shared {
    std::mutex mutex;
    std::vector<Note> notes;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Until the destructor sets stop, the thread notes the time, the frames recorded and whether pid
// is a client, then sleeps 5 ms; server is captured by reference and must outlive the timeline.
ConnectionTimeline::ConnectionTimeline(const SoundServer& server, pid_t pid) : shared_(std::make_unique<Shared>()) {
    Shared* shared = shared_.get();
    shared->thread = std::thread([shared, &server, pid] {
        while (!shared->stop) {
            Note note{nowMs(), server.recordedFrames(), server.connected(pid)};
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                shared->notes.push_back(note);
            }
            sleepMs(5);
        }
    });
}

// stop first, then join: the thread ends after the note it is taking.
ConnectionTimeline::~ConnectionTimeline() {
    shared_->stop = true;
    shared_->thread.join();
}

// A copy taken under the lock, so callers can scan it while the thread keeps appending.
std::vector<ConnectionTimeline::Note> ConnectionTimeline::notes() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->notes;
}

// True once a note shows the pid connected and a later note shows it gone; a pid never seen
// connected never counts as closed.
bool ConnectionTimeline::waitUntilClosed(int timeoutMs) {
    return waitFor(
        [&] {
            bool was = false;
            for (const Note& note : notes()) {
                if (note.connected) was = true;
                if (was && !note.connected) return true;
            }
            return false;
        },
        timeoutMs);
}

// Milliseconds from the first note whose frame count reached endFrame to the first disconnection
// after a connection: ended at 1200 and closed at 1350 gives 150, and a negative value means it
// closed earlier. NaN when either never happened.
double ConnectionTimeline::closedAfterEndMs(std::size_t endFrame) const {
    const std::vector<Note> all = notes();
    double ended = std::numeric_limits<double>::quiet_NaN(), closed = std::numeric_limits<double>::quiet_NaN();
    bool was = false;
    for (const Note& note : all) {
        if (std::isnan(ended) && note.frames >= endFrame) ended = note.ms;
        if (note.connected) was = true;
        if (was && !note.connected && std::isnan(closed)) closed = note.ms;
    }
    return closed - ended;
}

// Mono 16-bit PCM; the sine's amplitude of 10000 sits well above the analysis threshold of 300.
void writeWav(const std::string& path, double frequency, int milliseconds) {
    std::uint32_t frames = static_cast<std::uint32_t>(static_cast<long long>(milliseconds) * sampleRate / 1000);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size counts the 36 header bytes after it plus the data: 1000 ms at 44100 is 44100
    // frames, 88200 data bytes and a size of 88236.
    put32(out, 36 + frames * 2);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, sampleRate);
    // Two bytes a frame give the byte rate; block align 2 and 16 bits a sample follow.
    put32(out, sampleRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, frames * 2);
    for (std::uint32_t n = 0; n < frames; ++n) {
        double v = 10000.0 * std::sin(2.0 * std::numbers::pi * frequency * n / sampleRate);
        // Negative values keep their two's complement bits through int16_t to uint16_t, so put16
        // writes them unchanged.
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))));
    }
}

// A format 0 MIDI file with one track: program change, note on at velocity 100, note off after the
// length, end of track.
void writeMidi(const std::string& path, int note, int milliseconds) {
    // At the default tempo (120 beats a minute) and 480 ticks a beat, one
    // tick is about 1 ms.
    auto quantity = [](std::string& out, std::uint32_t value) {
        // A variable-length quantity: seven bits a byte, most significant first, high bit set on
        // all but the last; 480 becomes 0x83 0x60.
        std::string bytes(1, static_cast<char>(value & 0x7f));
        while (value >>= 7)
            bytes.insert(bytes.begin(), static_cast<char>((value & 0x7f) | 0x80));
        out += bytes;
    };
    std::string track;
    quantity(track, 0);
    track += {'\xc0', 0};  // program 0, piano
    quantity(track, 0);
    track += {'\x90', static_cast<char>(note), 100};  // note on
    // A beat of 500 ms holds 480 ticks: 1000 ms gives 960 ticks.
    quantity(track, static_cast<std::uint32_t>(milliseconds * 480 / 500));
    track += {'\x80', static_cast<char>(note), 0};  // note off
    quantity(track, 0);
    track += {'\xff', 0x2f, 0};  // end of track
    auto big32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::ofstream out(path, std::ios::binary);
    // Header length 6, then format, track count and division as 2-byte big-endian values.
    out << "MThd" << big32(6) << std::string{0, 0, 0, 1, 0x01, '\xe0'};  // format 0, one track, 480 ticks
    out << "MTrk" << big32(static_cast<std::uint32_t>(track.size())) << track;
}

bool waitForTone(int channels, int timeoutMs) {
    // Rereads the whole recording on each try until it holds a sample louder than the analysis
    // threshold.
    return waitFor([channels] { return analyseTone(readRecording(channels)).present; }, timeoutMs);
}

int threadCount() {
    int count = 0;
    // Linux lists each thread of the process as one entry under /proc/self/task.
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

double nowMs() {
    using namespace std::chrono;
    // The steady clock never jumps with the wall clock; its values mean something only as
    // differences.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace ovtest
