#include "framework/Image.h"

#include <QPainter>

#include <cmath>

TImage::TImage(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TImage::SetPicture(const QImage& picture, bool ownAlpha, const QString& sharperFile)
{
    // One pixel of the picture is one of the program's, whatever ratio a
    // file's name (name@2x.bmp) gave it.
    picture_ = picture;
    picture_.setDevicePixelRatio(1.0);
    sharper_ = sharperFile.isEmpty() ? nullptr : std::make_shared<Sharper>(Sharper{sharperFile});
    ownAlpha_ = ownAlpha;
    drawn_ = DrawnForm(picture_);
    ApplyAutoSize();
    update();
}

void TImage::AssignPicture(const TImage& source)
{
    // The picture shown already (a new count with the same look): nothing to
    // redraw, so only what changed on top of it is painted again.
    if (!picture_.isNull() && picture_.cacheKey() == source.picture_.cacheKey() && sharper_ == source.sharper_
        && ownAlpha_ == source.ownAlpha_ && transparent_ == source.transparent_
        && drawn_.cacheKey() == source.drawn_.cacheKey())
        return;
    picture_ = source.picture_;
    sharper_ = source.sharper_;
    ownAlpha_ = source.ownAlpha_;
    drawn_ = source.transparent_ == transparent_ ? source.drawn_  // shared, not rebuilt
                                                 : DrawnForm(picture_);
    ApplyAutoSize();
    update();
}

void TImage::SetTransparent(bool transparent)
{
    if (transparent == transparent_)
        return;
    transparent_ = transparent;
    drawn_ = DrawnForm(picture_);
    update();
}

void TImage::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    ApplyAutoSize();
}

void TImage::SetLayerEnabled(bool enabled)
{
    layerEnabled_ = enabled;
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

const QPixmap& TImage::DrawnPictureAtScale2()
{
    if (!sharper_)
        return drawn_;
    if (!sharper_->read) {
        sharper_->read = true;
        QImage sharper(sharper_->file);
        if (sharper.size() == picture_.size() * 2)
            sharper_->picture = std::move(sharper);
    }
    QPixmap& drawn = sharper_->drawn[transparent_ ? 1 : 0];
    if (drawn.isNull() && !sharper_->picture.isNull()) {
        drawn = DrawnForm(sharper_->picture);
        drawn.setDevicePixelRatio(2.0);
    }
    return drawn.isNull() ? drawn_ : drawn;
}

QPixmap TImage::DrawnForm(const QImage& picture) const
{
    if (picture.isNull())
        return QPixmap();
    if (ownAlpha_ || !transparent_)
        return QPixmap::fromImage(picture);
    // Key out the colour of the bottom-left pixel.
    const QRgb key = picture.pixel(0, picture.height() - 1) | 0xFF000000u;
    auto keyedOut = [key](QRgb colour) { return (colour | 0xFF000000u) == key; };
    if (picture.format() == QImage::Format_Indexed8) {
        // A palette picture is keyed in its colour table, and converted once
        // into the form a pixmap keeps: the animation strip is too large to
        // go over pixel by pixel at every start.
        QList<QRgb> colours = picture.colorTable();
        for (QRgb& colour : colours) {
            if (keyedOut(colour))
                colour = 0;
        }
        QImage keyed = picture;
        keyed.setColorTable(colours);
        return QPixmap::fromImage(keyed.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if (keyedOut(line[x]))
                line[x] = 0;
        }
    }
    return QPixmap::fromImage(std::move(keyed));
}

void TImage::ApplyAutoSize()
{
    if (autoSize_ && !picture_.isNull())
        resize(picture_.size());
}

void TImage::paintEvent(QPaintEvent*)
{
    if (drawn_.isNull())
        return;
    QPainter painter(this);
    const qreal scale = devicePixelRatioF();
    if (scale == std::floor(scale)) {
        // A whole factor: without smoothing, a picture enlarged for a scale
        // of 2 (or every pixel doubled at 3) stays sharp.
        painter.drawPixmap(0, 0, scale >= 2.0 ? DrawnPictureAtScale2() : drawn_);
        return;
    }
    // Between whole factors (125 %, 150 % on Windows) the sharper picture is
    // scaled down smoothly, so no row or column of the art is doubled alone.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap& drawn = DrawnPictureAtScale2();
    painter.drawPixmap(QRectF(QPointF(0, 0), drawn.deviceIndependentSize()), drawn, QRectF(drawn.rect()));
}

void TImage::mousePressEvent(QMouseEvent* event) { DispatchMousePress(this, Mouse, event); }
void TImage::mouseMoveEvent(QMouseEvent* event) { DispatchMouseMove(this, Mouse, event); }
void TImage::mouseReleaseEvent(QMouseEvent* event) { DispatchMouseRelease(this, Mouse, event); }
void TImage::mouseDoubleClickEvent(QMouseEvent* event) { DispatchMouseDoubleClick(this, Mouse, event); }
