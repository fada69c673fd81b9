#pragma once

#include "framework/MouseEvents.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <memory>

// An image layer. A bitmap is drawn opaque, or, when the layer is
// transparent, without every pixel of its bottom-left pixel's colour; a
// picture with its own transparency (an icon, a metafile) draws only its own
// pixels. The drawn form of a picture is worked out once, when the picture
// is set, never at every paint. Sizes are the program's (logical) pixels: on a
// screen with twice the pixels the layer shows its sharper version when it has
// one, and its picture enlarged, pixel for pixel, when not. The sharper version
// is read from its file, and its drawn form worked out, the first time such a
// screen draws the layer or a copy of it: where no screen has twice the pixels
// it is never read.
class TImage final : public QWidget {
public:
    explicit TImage(QWidget* parent, const QString& name);

    // `ownAlpha`: the picture brings its own transparency (icons, metafiles).
    // `sharperFile`: the same picture with twice the pixels each way, or none.
    void SetPicture(const QImage& picture, bool ownAlpha = false, const QString& sharperFile = QString());
    // Takes a copy of another layer's picture, with its transparency.
    void AssignPicture(const TImage& source);
    bool HasPicture() const { return !picture_.isNull(); }
    const QImage& Picture() const { return picture_; }
    // What is painted: the picture with its transparency applied.
    const QPixmap& DrawnPicture() const { return drawn_; }

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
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
    // A picture's sharper version, shared by the layers that copy the picture.
    struct Sharper {
        QString file;
        bool read = false;
        QImage picture{};  // null when the file does not hold twice the pixels
        std::array<QPixmap, 2> drawn{};  // opaque, transparent; null until drawn
    };

    QPixmap DrawnForm(const QImage& picture) const;
    // The sharper version's drawn form, or the picture's where there is none.
    const QPixmap& DrawnPictureAtScale2();
    void ApplyAutoSize();

    QImage picture_;
    std::shared_ptr<Sharper> sharper_;
    QPixmap drawn_;
    bool ownAlpha_ = false;
    bool transparent_ = false;
    bool autoSize_ = false;
    bool layerEnabled_ = true;
};
