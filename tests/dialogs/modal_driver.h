#pragma once

// Drives modal dialogs from inside their nested event loop.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

namespace dialogs_test {

// Runs `step` on the modal dialog that the code under test opens next, once it
// is on screen. `step` must close it; should it fail to, the dialog is
// rejected a little later and the test fails, so exec() never hangs. With a
// Dialog type, other modal windows shown first (the progress window of a job
// that is slow to reach its question) are passed over.
template <class Dialog = QWidget>
void WhenModalShown(std::type_identity_t<std::function<void(Dialog*)>> step, int attemptsLeft = 500)
{
    QTimer::singleShot(5, [step = std::move(step), attemptsLeft]() mutable {
        auto* modal = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible()) {
            if (attemptsLeft > 0)
                WhenModalShown<Dialog>(std::move(step), attemptsLeft - 1);
            else
                ADD_FAILURE() << "no modal dialog appeared";
            return;
        }
        QPointer<QWidget> shown(modal);
        step(modal);
        QTimer::singleShot(2000, [shown] {
            if (shown && shown->isVisible()) {
                ADD_FAILURE() << "the dialog was left open: " << shown->objectName().toStdString();
                if (auto* dialog = qobject_cast<QDialog*>(shown.data()))
                    dialog->reject();
                else
                    shown->close();
            }
        });
    });
}

// A window that owns dialogs, as the gadget does: shown, so it has a native
// window for a dialog to stand for.
struct OwnerWindow {
    OwnerWindow()
    {
        window.setWindowTitle(QStringLiteral("Form1"));
        window.resize(64, 64);
        window.show();
    }
    QWidget window;
};

// `dialog` is a window of its own that `owner` owns: it stays in front of it
// and gets no taskbar button (on X11 it is transient for the owner, on
// Windows its owner window).
inline void ExpectOwnedBy(QWidget* dialog, QWidget* owner)
{
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_EQ(dialog->parentWidget(), owner);
    ASSERT_NE(dialog->windowHandle(), nullptr);
    EXPECT_EQ(dialog->windowHandle()->transientParent(), owner->windowHandle());
}

template <class T>
T* Find(QWidget* root, const char* objectName)
{
    T* found = root->findChild<T*>(QString::fromLatin1(objectName));
    EXPECT_NE(found, nullptr) << "no " << objectName;
    return found;
}

}  // namespace dialogs_test
