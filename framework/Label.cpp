/*
 * A plain-text QLabel that passes its mouse events, with its own handlers, to the shared dispatch
 * functions.
 */
#include "framework/Label.h"

#include "framework/ColorRef.h"

#include <QPalette>

#include <cstdint>

TLabel::TLabel(QWidget* parent, const QString& name) : QLabel(parent)
{
    setObjectName(name);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
    // Keeps a caption that looks like HTML from being rendered as rich text.
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setMargin(0);
    setIndent(0);
    // The field is already 0; this call puts black into the palette in place of the inherited text
    // colour.
    SetFontColor(0);
}

void TLabel::SetCaption(const QString& caption)
{
    setText(caption);
    setAccessibleName(caption);
}

void TLabel::SetFontColor(int colorBgr)
{
    // Kept whole, top byte included, though the palette drops that byte: 0x010000FF draws as pure
    // red.
    fontColor_ = colorBgr;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, ColorFromBgr(static_cast<std::uint32_t>(colorBgr)));
    setPalette(colours);
}

void TLabel::mousePressEvent(QMouseEvent* event) { DispatchMousePress(this, Mouse, event); }
void TLabel::mouseMoveEvent(QMouseEvent* event) { DispatchMouseMove(this, Mouse, event); }
void TLabel::mouseReleaseEvent(QMouseEvent* event) { DispatchMouseRelease(this, Mouse, event); }
void TLabel::mouseDoubleClickEvent(QMouseEvent* event) { DispatchMouseDoubleClick(this, Mouse, event); }
