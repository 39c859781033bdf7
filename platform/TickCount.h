#pragma once

#include <QtGlobal>

#include <functional>

// Milliseconds since the system started, as a 64-bit count.
quint64 GetTickCount64();

// Lets tests set the clock; an empty function restores the system's.
void SetTickCountSource(std::function<quint64()> source);
