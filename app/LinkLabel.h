#pragma once

#include <QLabel>

// A label that acts as a link: the pointing hand over it, in the tab order with a focus
// frame drawn around its text, activated by a left click or by Enter or Space while it
// has the focus.
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LinkLabel(QWidget* parent = nullptr);

    // As a click: what a screen reader's press action does.
    void Activate() { Q_EMIT activated(); }

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};
