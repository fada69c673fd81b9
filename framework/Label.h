#pragma once

#include "framework/MouseEvents.h"

#include <QLabel>

// A text label without a background: one line from its top left corner,
// cut at its right edge, in a font colour given as 0x00BBGGRR. It sends its
// mouse input to the handlers in `Mouse`.
class TLabel final : public QLabel {
public:
    explicit TLabel(QWidget* parent, const QString& name);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);

    // The font colour, as the display system and the settings file store it.
    int FontColor() const { return fontColor_; }
    void SetFontColor(int colorBgr);

    TMouseHandlers Mouse;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int fontColor_ = 0;
};

