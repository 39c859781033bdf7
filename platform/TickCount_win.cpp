#include "platform/TickCount.h"

// The system's own GetTickCount64 shares our function's name: it is declared here, in a
// namespace of its own, rather than through <windows.h>, which would declare it globally.
namespace System {
extern "C" __declspec(dllimport) unsigned long long __stdcall GetTickCount64(void);
}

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
    return System::GetTickCount64();
}

void SetTickCountSource(std::function<quint64()> source)
{
    Source() = std::move(source);
}
