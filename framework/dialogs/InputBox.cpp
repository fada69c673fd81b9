/*
 * Builds a modal dialog on the stack, runs it to its end and turns the outcome into a string. The
 * caller gets no separate sign of a cancel, since an accepted but unedited preset can return the
 * same text.
 */
#include "framework/dialogs/InputBox.h"

#include "framework/dialogs/CentreOnScreen.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString InputBox(QWidget* owner, const QString& caption, const QString& prompt, const QString& defaultText)
{
    // Owned by the gadget, yet like the framework's input box it blocks every
    // window of the program.
    CentredOnScreen<QDialog> dialog(owner ? owner->window() : nullptr);
    dialog.setObjectName(QStringLiteral("InputBox"));
    dialog.setWindowTitle(caption);
    dialog.setWindowModality(Qt::ApplicationModal);

    // The dialog is the parent of the widgets and the layout, and deletes them when it goes out of
    // scope.
    auto* label = new QLabel(prompt, &dialog);
    label->setObjectName(QStringLiteral("InputBoxPrompt"));
    // Plain text keeps a prompt that contains markup characters from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);

    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("InputBoxEdit"));
    // The limit comes before the text, so setText() already cuts a long preset: from 300
    // characters, OK returns at most 255, while Cancel returns all 300.
    edit->setMaxLength(input_box::kMaxLength);
    edit->setText(defaultText);
    edit->selectAll();
    edit->setAccessibleName(prompt);
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 45);
    label->setBuddy(edit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("InputBoxOk"));
    ok->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("InputBoxCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    // The layout holds the dialog at its size hint, so the user cannot resize it; the field's
    // minimum width therefore decides how much room there is for typing.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    edit->setFocus();

    if (dialog.exec() != QDialog::Accepted)
        return defaultText;
    return edit->text();
}
