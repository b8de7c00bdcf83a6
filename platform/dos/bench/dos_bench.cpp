// DosCopy of a 200 MB file beside cp in the same run. Both replace the copy
// made by the previous iteration; the source stays in the page cache.
//
//   dos_bench [--benchmark_...]     (the file goes to $TMPDIR or /tmp)

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "os2dos.h"
#include "ovtest.h"

extern char** environ;

namespace {

constexpr size_t fileSize = 200u << 20;

std::string folder;

std::string source() {
    return folder + "/source.bin";
}

void makeSource() {
    std::vector<char> block(1 << 20);
    unsigned state = 12345;
    std::ofstream out(source(), std::ios::binary);
    for (size_t done = 0; done < fileSize; done += block.size()) {
        for (char& c : block) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 24);
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

void BM_DosCopy(benchmark::State& state) {
    // Z: is the host's root, so a host path after "Z:" is an OS/2 name.
    const std::string from = "Z:" + source();
    const std::string to = "Z:" + folder + "/copy-dos.bin";
    for (auto _ : state) {
        if (DosCopy(from.c_str(), to.c_str(), DCPY_EXISTING) != NO_ERROR) state.SkipWithError("DosCopy failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileSize));
}

void BM_Cp(benchmark::State& state) {
    std::string from = source();
    std::string to = folder + "/copy-cp.bin";
    char* argv[] = {const_cast<char*>("cp"), from.data(), to.data(), nullptr};
    for (auto _ : state) {
        pid_t pid;
        int status = 0;
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cp failed");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileSize));
}

BENCHMARK(BM_DosCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    // A home and profile of its own, so that no drive mapping of the user's
    // applies.
    ovtest::TempHome temp("dos_bench");
    folder = temp.root();
    makeSource();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
