#include "framework/CoolTrayIcon.h"

#include "framework/Application.h"
#include "framework/Menus.h"

#include <QCursor>
#include <QSystemTrayIcon>
#include <QWidget>

TCoolTrayIcon::TCoolTrayIcon(QWidget* owner, const QString& name, const QIcon& icon)
    : QObject(owner), owner_(owner), icon_(new QSystemTrayIcon(icon, this))
{
    setObjectName(name);
    // No tooltip: the icon carries no hint text.
    icon_->setToolTip(QString());
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            if (OnClick)
                Application->Guard(OnClick);
            break;
        case QSystemTrayIcon::Context:
            OpenPopupAtCursor();
            break;
        default:
            // The second click of a double-click raises nothing more.
            break;
        }
    });
    SetIconVisible(true);
}

TCoolTrayIcon::~TCoolTrayIcon()
{
    icon_->hide();
}

void TCoolTrayIcon::SetIcon(const QIcon& icon)
{
    icon_->setIcon(icon);
}

void TCoolTrayIcon::SetIconVisible(bool visible)
{
    visible_ = visible;
    icon_->setVisible(visible);
}

bool TCoolTrayIcon::TrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TCoolTrayIcon::ShowMainForm()
{
    owner_->show();
}

void TCoolTrayIcon::HideMainForm()
{
    owner_->hide();
}

void TCoolTrayIcon::OpenPopupAtCursor()
{
    const QPoint at = QCursor::pos();
    Application->ProcessMessages();
    if (owner_->isVisible()) {
        owner_->raise();
        owner_->activateWindow();
    }
    if (PopupMenu)
        PopupMenu->Popup(at);
}
