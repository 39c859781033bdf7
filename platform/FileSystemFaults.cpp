#include "platform/FileSystemFaults.h"

#include <atomic>
#include <mutex>

namespace FileSystemFaults {
namespace {

struct Pending {
    Call call = Call::OpenFolder;
    int remaining = 0; // calls of that kind until the failing one
    int error = 0;
    std::function<void()> action;
};

// Nothing pending in the program itself: one relaxed load per call. The walk's workers
// call from several threads: what is pending is read and spent under a lock.
std::atomic<bool> armed{false};
std::mutex lock;
Pending pending;

} // namespace

Injection::Injection(Call call, int nth, int error)
{
    const std::lock_guard guard(lock);
    pending = Pending{call, nth, error, {}};
    armed.store(nth > 0 && error != 0);
}

Injection::Injection(Call call, int nth, std::function<void()> action)
{
    const std::lock_guard guard(lock);
    pending = Pending{call, nth, 0, std::move(action)};
    armed.store(nth > 0 && pending.action != nullptr);
}

Injection::~Injection()
{
    const std::lock_guard guard(lock);
    armed.store(false);
    pending = Pending();
}

bool Injection::Done() const
{
    const std::lock_guard guard(lock);
    return pending.remaining == 0;
}

int Fail(Call call)
{
    if (!armed.load(std::memory_order_relaxed))
        return 0;
    std::function<void()> action;
    int error = 0;
    {
        const std::lock_guard guard(lock);
        if (!armed.load() || pending.call != call || --pending.remaining > 0)
            return 0;
        armed.store(false);
        action = pending.action;
        error = pending.error;
    }
    if (action)
        action();
    return error;
}

} // namespace FileSystemFaults
