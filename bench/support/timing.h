#pragma once
// Timers of the benchmarks: wall time, and the calling thread's CPU time (steadier on a
// machine shared with builds).

#include <chrono>
#include <ctime>
#include <functional>

namespace qv::bench {

inline double wallMs(const std::function<void()>& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double cpuMs(const std::function<void()>& fn)
{
    const double start = threadCpuMs();
    fn();
    return threadCpuMs() - start;
}

}  // namespace qv::bench
