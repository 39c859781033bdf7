#include "app/WindowGeometry.h"

#include <QtGlobal>

namespace {

// Enough of the title bar to take hold of with the mouse.
constexpr int GripWidth = 100;
constexpr int GripHeight = 16;

} // namespace

std::optional<QRect> OnSomeScreen(const QRect& remembered, const QList<QRect>& screens)
{
    if (!remembered.isValid())
        return std::nullopt;
    const QRect titleBar(remembered.left(), remembered.top() - GripHeight, remembered.width(), GripHeight * 2);
    for (const QRect& screen : screens) {
        const QRect grip = titleBar.intersected(screen);
        if (grip.width() >= qMin(GripWidth, remembered.width()) && grip.height() >= GripHeight)
            return remembered;
    }
    return std::nullopt;
}

QRect FitInto(const QRect& wanted, const QRect& available, const QSize& frame, const QSize& minimum)
{
    const QSize room = (available.size() - frame).expandedTo(QSize(0, 0));
    const QSize size = wanted.size().boundedTo(room).expandedTo(minimum);
    QRect fitted(wanted.topLeft(), size);
    // Inside the area, its frame included, as far as it fits; the top left corner wins.
    const int frameLeft = frame.width() / 2;
    const int frameTop = frame.height() - frame.width() / 2;
    fitted.moveLeft(qMax(available.left() + frameLeft,
                         qMin(fitted.left(), available.right() + 1 - frame.width() + frameLeft - size.width())));
    fitted.moveTop(qMax(available.top() + frameTop,
                        qMin(fitted.top(), available.bottom() + 1 - (frame.height() - frameTop) - size.height())));
    return fitted;
}
