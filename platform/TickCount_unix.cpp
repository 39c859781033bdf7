/*
 * Reads the kernel's boot clock in whole milliseconds unless a replacement source is set.
 */
#include "platform/TickCount.h"

#include <time.h>

namespace {

std::function<quint64()>& Source()
{
    static std::function<quint64()> source;
    return source;
}

} // namespace

quint64 GetTickCount64()
{
    if (Source())
        return Source()();
    timespec now{};
    // Unlike CLOCK_MONOTONIC, this clock keeps counting while the system is suspended.
    clock_gettime(CLOCK_BOOTTIME, &now);
    return quint64(now.tv_sec) * 1000u + quint64(now.tv_nsec) / 1000000u;
}

void SetTickCountSource(std::function<quint64()> source)
{
    Source() = std::move(source);
}
