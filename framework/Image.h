#pragma once

#include "framework/MouseEvents.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

// An image layer. A bitmap is drawn opaque, or, when the layer is
// transparent, without every pixel of its bottom-left pixel's colour; a
// picture with its own transparency (an icon, a metafile) draws only its own
// pixels. The drawn form of a picture is worked out once, when the picture
// is set, never while painting. Sizes are the program's (logical) pixels: on a
// screen with twice the pixels the layer shows its sharper version when it has
// one, and its picture enlarged, pixel for pixel, when not.
class TImage final : public QWidget {
public:
    explicit TImage(QWidget* parent, const QString& name);

    // `ownAlpha`: the picture brings its own transparency (icons, metafiles).
    // `sharper`: the same picture with twice the pixels each way, or none.
    void SetPicture(const QImage& picture, bool ownAlpha = false, const QImage& sharper = QImage());
    // Takes a copy of another layer's picture, with its transparency.
    void AssignPicture(const TImage& source);
    bool HasPicture() const { return !picture_.isNull(); }
    const QImage& Picture() const { return picture_; }
    // What is painted: the picture with its transparency applied.
    const QPixmap& DrawnPicture() const { return drawn_; }
    const QPixmap& DrawnSharperPicture() const { return drawnSharper_; }

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    // A disabled layer lets mouse input through to what lies beneath it.
    void SetLayerEnabled(bool enabled);
    bool LayerEnabled() const { return layerEnabled_; }

    int Left() const { return x(); }
    int Top() const { return y(); }
    void SetTop(int top) { move(x(), top); }

    // An enabled layer takes mouse input; without handlers it does nothing
    // with it, except opening the window's menu on a right release.
    TMouseHandlers Mouse;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void RebuildDrawnPicture();
    QPixmap DrawnForm(const QImage& picture) const;
    void ApplyAutoSize();

    QImage picture_;
    QImage sharper_;
    QPixmap drawn_;
    QPixmap drawnSharper_;
    bool ownAlpha_ = false;
    bool transparent_ = false;
    bool autoSize_ = false;
    bool layerEnabled_ = true;
};
