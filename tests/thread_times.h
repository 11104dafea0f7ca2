// What the kernel counts of the calling thread's time.
#pragma once

#include <chrono>
#include <cstdio>

namespace testtimes {

// The time the calling thread has waited on a run queue so far (ready to
// run, no processor free for it); 0 when the kernel does not say.
inline std::chrono::nanoseconds ThreadRunQueueWait()
{
    std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
    unsigned long long run = 0;
    unsigned long long wait = 0;
    if (file) {
        if (std::fscanf(file, "%llu %llu", &run, &wait) != 2)
            wait = 0;
        std::fclose(file);
    }
    return std::chrono::nanoseconds(wait);
}

} // namespace testtimes
