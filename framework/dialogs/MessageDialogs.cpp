/*
 * Runs message boxes that block until answered, and routes the beep either to the display or to a
 * replaceable sink. The About box centres itself, while the question box goes through
 * ToFrontOnShow. Both show their text as plain text.
 */
#include "framework/dialogs/MessageDialogs.h"

#include "framework/dialogs/CentreOnScreen.h"
#include "framework/dialogs/ToFront.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>

#include <utility>

namespace {

constexpr int kAboutIconSide = 32;

// The sink is shared by the whole program; an empty one means the real bell.
std::function<void()>& BeepSink()
{
    static std::function<void()> sink;
    return sink;
}

bool Ask(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
         bool defaultYes)
{
    ToFrontOnShow<QMessageBox> box(icon, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("ConfirmBox"));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    // Escape and closing the window yield No whichever button is the default, so only an explicit
    // Yes returns true.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

QString ErrorBoxText(const QString& message)
{
    // "Error 5" ends in code 0x35, above 0x2E for the full stop, and becomes "Error 5."; "Done!"
    // ends in 0x21 and stays as it is.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

int ShowAbout(QWidget* owner, const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    CentredOnScreen<QMessageBox> box(QMessageBox::Information, QStringLiteral("About"), shown, QMessageBox::Ok,
                                     owner ? owner->window() : nullptr);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    const QPixmap icon = QApplication::windowIcon().pixmap(kAboutIconSide, kAboutIconSide);
    // Without an application icon the box keeps the standard information icon.
    if (!icon.isNull())
        box.setIconPixmap(icon);
    return box.exec();
}

void Beep()
{
    if (BeepSink()) {
        BeepSink()();
        return;
    }
    QApplication::beep();
}

// The former sink is kept for the destructor to put back, so nested instances must end in reverse
// order of their creation.
BeepSinkForTesting::BeepSinkForTesting(std::function<void()> sink) : previous_(std::exchange(BeepSink(), std::move(sink))) {}

BeepSinkForTesting::~BeepSinkForTesting()
{
    BeepSink() = std::move(previous_);
}

bool ConfirmYesNo(QWidget* parent, const QString& caption, const QString& text, bool defaultYes)
{
    return Ask(parent, QMessageBox::Question, caption, text, defaultYes);
}
