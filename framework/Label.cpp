#include "framework/Label.h"

#include <QPalette>

#include <cstdint>

QColor ColorFromBgr(int colorBgr)
{
    const auto value = static_cast<std::uint32_t>(colorBgr);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int BgrFromColor(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

TLabel::TLabel(QWidget* parent, const QString& name) : QLabel(parent)
{
    setObjectName(name);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setMargin(0);
    setIndent(0);
    SetFontColor(0);
}

void TLabel::SetCaption(const QString& caption)
{
    setText(caption);
    setAccessibleName(caption);
}

void TLabel::SetFontColor(int colorBgr)
{
    fontColor_ = colorBgr;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, ColorFromBgr(colorBgr));
    setPalette(colours);
}

void TLabel::mousePressEvent(QMouseEvent* event) { DispatchMousePress(this, Mouse, event); }
void TLabel::mouseMoveEvent(QMouseEvent* event) { DispatchMouseMove(this, Mouse, event); }
void TLabel::mouseReleaseEvent(QMouseEvent* event) { DispatchMouseRelease(this, Mouse, event); }
void TLabel::mouseDoubleClickEvent(QMouseEvent* event) { DispatchMouseDoubleClick(this, Mouse, event); }
