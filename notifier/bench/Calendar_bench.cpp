// Day-number conversions over the whole supported range (1 January 4713 BC
// to 31 December 10004), beside the standard library's proleptic-Gregorian
// conversions over the same days. Each reports the time per day.

#include <benchmark/benchmark.h>

#include <chrono>

#include "Calendar.h"

namespace {

// Times the day-number-to-date and date-to-day-number conversions, and std::chrono's equivalents,
// over every day from firstDay to lastDay in each iteration. Each loop feeds a sum or a mismatch
// count to DoNotOptimize so the compiler cannot drop the conversions. perDay then turns the time
// per iteration into a time per day. The round-trip benchmarks report an error if any day fails to
// convert back to itself.
const DayNumber firstDay = 0;
const DayNumber lastDay = 5375311;
// Day number of 1 January 1970, the standard library's day 0.
const long unixEpochDay = 2440588;

void perDay(benchmark::State& state) {
    // For the full range this is 5375311 - 0 + 1 = 5375312 days.
    const auto days = static_cast<double>(lastDay - firstDay + 1);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * days));
    // The rate flag scales the counter by iterations over elapsed time, and kInvert flips that
    // into time per day.
    state.counters["ns/day"] =
        benchmark::Counter(days, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DayNumberToDate(benchmark::State& state) {
    for (auto _ : state) {
        LONG sum = 0;
        for (DayNumber n = firstDay; n <= lastDay; ++n) {
            LONG month, day, year;
            dayNumberToDate(n, &month, &day, &year);
            sum += month + day + year;
        }
        benchmark::DoNotOptimize(sum);
    }
    perDay(state);
}

void BM_DateToDayNumber(benchmark::State& state) {
    for (auto _ : state) {
        // Walk the dates in order without converting: count the days on.
        ULONG sum = 0;
        // The walk stops at day 28 so every month stays valid without month lengths. It runs the
        // same number of calls as the other loops, though its dates fall behind the day numbers.
        LONG month = 1, day = 1, year = -4713;
        for (DayNumber n = firstDay; n <= lastDay; ++n) {
            sum += dateToDayNumber(month, day, year);
            if (++day > 28) {
                day = 1;
                if (++month > 12) {
                    month = 1;
                    // Year 0 is skipped, so 28 December -1 is followed by 1 January 1.
                    year = year == -1 ? 1 : year + 1;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    perDay(state);
}

void BM_RoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        ULONG mismatches = 0;
        for (DayNumber n = firstDay; n <= lastDay; ++n) {
            LONG month, day, year;
            dayNumberToDate(n, &month, &day, &year);
            // The comparison adds 1 for each day that does not come back unchanged.
            mismatches += dateToDayNumber(month, day, year) != n;
        }
        benchmark::DoNotOptimize(mismatches);
        if (mismatches != 0) state.SkipWithError("round trip mismatch");
    }
    perDay(state);
}

void BM_ChronoToDate(benchmark::State& state) {
    using namespace std::chrono;
    for (auto _ : state) {
        long sum = 0;
        for (DayNumber n = firstDay; n <= lastDay; ++n) {
            // Subtracting unixEpochDay makes day 2440588 sys_days 0, so day 0 becomes -2440588.
            const year_month_day ymd{sys_days{days{static_cast<long>(n) - unixEpochDay}}};
            sum += static_cast<unsigned>(ymd.month()) + static_cast<unsigned>(ymd.day()) + static_cast<int>(ymd.year());
        }
        benchmark::DoNotOptimize(sum);
    }
    perDay(state);
}

void BM_ChronoRoundTrip(benchmark::State& state) {
    using namespace std::chrono;
    for (auto _ : state) {
        ULONG mismatches = 0;
        for (DayNumber n = firstDay; n <= lastDay; ++n) {
            const sys_days date{days{static_cast<long>(n) - unixEpochDay}};
            const year_month_day ymd{date};
            mismatches += sys_days{ymd} != date;
        }
        benchmark::DoNotOptimize(mismatches);
        if (mismatches != 0) state.SkipWithError("round trip mismatch");
    }
    perDay(state);
}

// Milliseconds suit these benchmarks because each iteration covers about 5.4 million days.
BENCHMARK(BM_DayNumberToDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DateToDayNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChronoToDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChronoRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
