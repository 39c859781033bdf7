#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

// Where the window goes, from what settings.ini remembers and the screens there are now
// (their available areas, without panels). Plain functions, so that every screen layout
// can be tried without one.

// The remembered geometry (the window's inside, in logical pixels) when its top edge,
// where the title bar is, lies well enough on one of the screens; nullopt when it lies on
// none (a screen that is gone, a position off every screen).
std::optional<QRect> OnSomeScreen(const QRect& remembered, const QList<QRect>& screens);

// A window of the size wanted, made to fit the available area with room for a frame of
// frame (what the title bar and borders add), never smaller than minimum, moved inside
// the area where it fits.
QRect FitInto(const QRect& wanted, const QRect& available, const QSize& frame, const QSize& minimum);
