// Cost of profile reads (unchanged file, the common case) and of one atomic
// write, on a profile of the notifier's size and on one with 1000 keys.

#include <benchmark/benchmark.h>

#include <string>

#include "os2prf.h"
#include "ovtest.h"

namespace {

// A fresh home holding a profile of the given number of extra keys.
class TempProfile {
  public:
    explicit TempProfile(int extraKeys) : home_("profile_bench") {
        const char* keys[] = {"notifyTime", "options", "xWindow", "yWindow", "days"};
        for (const char* key : keys)
            PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", key, "420");
        PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "playNotify", "C:\\MMOS2\\SOUNDS\\bell.wav");
        for (int i = 0; i < extraKeys; ++i) {
            std::string key = "key" + std::to_string(i);
            PrfWriteProfileString(HINI_USERPROFILE, "Other", key.c_str(), "some value of moderate length");
        }
    }

  private:
    ovtest::TempHome home_;
};

void BM_QueryInt(benchmark::State& state) {
    TempProfile profile(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PrfQueryProfileInt(HINI_USERPROFILE, "OVNotify", "options", 5));
}
BENCHMARK(BM_QueryInt)->Arg(0)->Arg(1000);

void BM_QueryString(benchmark::State& state) {
    TempProfile profile(static_cast<int>(state.range(0)));
    char buffer[81];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            PrfQueryProfileString(HINI_USERPROFILE, "OVNotify", "playNotify", "", buffer, sizeof buffer));
}
BENCHMARK(BM_QueryString)->Arg(0)->Arg(1000);

void BM_WriteString(benchmark::State& state) {
    TempProfile profile(static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        std::string value = std::to_string(n++ % 1440);
        benchmark::DoNotOptimize(PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "notifyTime", value.c_str()));
    }
}
BENCHMARK(BM_WriteString)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
