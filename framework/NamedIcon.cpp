/*
 * Wraps an existing icon in an icon engine that forwards painting, pixmaps and sizes to it and
 * adds only a name of its own.
 */
#include "framework/NamedIcon.h"

#include <QIconEngine>
#include <QPainter>

namespace {

class NamedIconEngine final : public QIconEngine {
public:
    NamedIconEngine(QIcon pictures, QString name) : pictures_(std::move(pictures)), name_(std::move(name)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        pictures_.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return pictures_.pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return pictures_.pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return pictures_.availableSizes(mode, state);
    }
    QString iconName() override { return name_; }
    // The name alone does not make an icon: with empty pictures the result is null too.
    bool isNull() override { return pictures_.isNull(); }
    QString key() const override { return QStringLiteral("trashlet.NamedIconEngine"); }
    // QIcon clones its engine when a shared copy is about to change, so the copy must carry both
    // the pictures and the name.
    QIconEngine* clone() const override { return new NamedIconEngine(pictures_, name_); }

private:
    QIcon pictures_;
    QString name_;
};

}  // namespace

QIcon NamedIcon(const QIcon& pictures, const QString& themeName)
{
    // The QIcon takes ownership of the engine and deletes it with its last copy.
    return QIcon(new NamedIconEngine(pictures, themeName));
}
