#include "platform/FileSystemFaults.h"

#include <atomic>

namespace FileSystemFaults {
namespace {

struct Pending {
    Call call = Call::OpenFolder;
    int remaining = 0; // calls of that kind until the failing one
    int error = 0;
};

// Nothing pending in the program itself: one relaxed load per call.
std::atomic<bool> armed{false};
Pending pending;

} // namespace

Injection::Injection(Call call, int nth, int error)
{
    pending = Pending{call, nth, error};
    armed.store(nth > 0 && error != 0);
}

Injection::~Injection()
{
    armed.store(false);
    pending = Pending();
}

bool Injection::Done() const
{
    return pending.remaining == 0;
}

int Fail(Call call)
{
    if (!armed.load(std::memory_order_relaxed) || pending.call != call)
        return 0;
    if (--pending.remaining > 0)
        return 0;
    armed.store(false);
    return pending.error;
}

} // namespace FileSystemFaults
