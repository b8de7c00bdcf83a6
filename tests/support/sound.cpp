// The recording of SDL's disk audio driver, tone analysis and test sound
// files.

#include "ovtest_sound.h"

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

namespace ovtest {

namespace {

std::string recording;

void put16(std::ofstream& out, std::uint16_t v) {
    char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(b, 2);
}
void put32(std::ofstream& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xffff));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}
}  // namespace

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

std::vector<std::int16_t> readRecording(int channels) {
    std::ifstream in(recordingPath(), std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t frame[8];
    while (in.read(reinterpret_cast<char*>(frame), channels * sizeof(std::int16_t)))
        samples.push_back(frame[0]);
    return samples;
}

bool recordingIsIdle() {
    std::error_code error;
    auto before = std::filesystem::file_size(recordingPath(), error);
    sleepMs(250);
    auto after = std::filesystem::file_size(recordingPath(), error);
    return before == after;
}

Tone analyseTone(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    constexpr int threshold = 300;
    Tone tone;
    to = std::min(to, samples.size());
    std::size_t first = to, last = 0;
    for (std::size_t i = from; i < to; ++i) {
        int v = std::abs(static_cast<int>(samples[i]));
        if (v > threshold) {
            if (first == to) first = i;
            last = i;
        }
        tone.peak = std::max(tone.peak, v);
    }
    if (first == to) return tone;
    tone.present = true;
    tone.startMs = 1000.0 * first / sampleRate;
    tone.lengthMs = 1000.0 * (last + 1 - first) / sampleRate;
    // Positive-going zero crossings, placed between samples by linear
    // interpolation; the frequency is whole periods over their span.
    double firstCrossing = -1, lastCrossing = -1;
    int crossings = 0;
    for (std::size_t i = first + 1; i <= last; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            double t = (i - 1) + static_cast<double>(-samples[i - 1]) / (samples[i] - samples[i - 1]);
            if (crossings == 0) firstCrossing = t;
            lastCrossing = t;
            ++crossings;
        }
    }
    if (crossings >= 2) tone.frequency = (crossings - 1) * sampleRate / (lastCrossing - firstCrossing);
    return tone;
}

void writeWav(const std::string& path, double frequency, int milliseconds) {
    std::uint32_t frames = static_cast<std::uint32_t>(static_cast<long long>(milliseconds) * sampleRate / 1000);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    put32(out, 36 + frames * 2);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, sampleRate);
    put32(out, sampleRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, frames * 2);
    for (std::uint32_t n = 0; n < frames; ++n) {
        double v = 10000.0 * std::sin(2.0 * std::numbers::pi * frequency * n / sampleRate);
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))));
    }
}

void writeMidi(const std::string& path, int note, int milliseconds) {
    // At the default tempo (120 beats a minute) and 480 ticks a beat, one
    // tick is about 1 ms.
    auto quantity = [](std::string& out, std::uint32_t value) {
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
    quantity(track, static_cast<std::uint32_t>(milliseconds * 480 / 500));
    track += {'\x80', static_cast<char>(note), 0};  // note off
    quantity(track, 0);
    track += {'\xff', 0x2f, 0};  // end of track
    auto big32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::ofstream out(path, std::ios::binary);
    out << "MThd" << big32(6) << std::string{0, 0, 0, 1, 0x01, '\xe0'};  // format 0, one track, 480 ticks
    out << "MTrk" << big32(static_cast<std::uint32_t>(track.size())) << track;
}

bool waitForTone(int channels, int timeoutMs) {
    return waitFor([channels] { return analyseTone(readRecording(channels)).present; }, timeoutMs);
}

int threadCount() {
    int count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace ovtest
