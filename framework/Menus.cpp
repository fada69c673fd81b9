#include "framework/Menus.h"

#include "framework/Accessibility.h"
#include "framework/Application.h"

#include <QAction>
#include <QApplication>
#include <QProxyStyle>
#include <QTimer>
#include <QWidget>

namespace {

// The menus' style: the program's own, except that a disabled entry can be
// the current one, as in the menus of Windows, so that the arrows and the
// pointer reach it and a screen reader names it as unavailable.
class TMenuStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

void UseMenuStyle(QMenu* menu)
{
    // One for every menu, made of the style the program runs with.
    static TMenuStyle* const style = [] {
        auto* made = new TMenuStyle(QApplication::style()->name());
        made->setParent(qApp);
        return made;
    }();
    menu->setStyle(style);
}

}  // namespace

QIcon TImageList::Glyph(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return glyphs_[static_cast<std::size_t>(index)];
}

TMenuItem::TMenuItem(QObject* owner, const QString& name, const QString& caption)
    : name_(name), caption_(caption), action_(new QAction(owner))
{
    // A caption of "-" makes a separator line, drawn without text.
    action_->setObjectName(name);
    if (caption == QLatin1String("-"))
        action_->setSeparator(true);
    else
        action_->setText(caption);
    action_->setIconVisibleInMenu(true);
    // With a checked item, a click arrives with checked false, setChecked(true) restores the mark,
    // and OnClick then still reads Checked() as true.
    QObject::connect(action_, &QAction::triggered, action_, [this](bool checked) {
        // QAction flips a checkable action's mark on its own before it
        // reports the choice; put it back so the handler decides.
        if (action_->isCheckable())
            action_->setChecked(!checked);
        if (OnClick)
            Application->Guard(OnClick);
    });
}

QString TMenuItem::Caption() const { return caption_; }
bool TMenuItem::IsSeparator() const { return action_->isSeparator(); }
bool TMenuItem::Checked() const { return action_->isChecked(); }

void TMenuItem::SetChecked(bool checked)
{
    // Even SetChecked(false) makes the item checkable for good.
    action_->setCheckable(true);
    action_->setChecked(checked);
}

bool TMenuItem::Enabled() const { return action_->isEnabled(); }
void TMenuItem::SetEnabled(bool enabled) { action_->setEnabled(enabled); }
bool TMenuItem::Visible() const { return action_->isVisible(); }
void TMenuItem::SetVisible(bool visible) { action_->setVisible(visible); }

void TMenuItem::SetImageIndex(int index, const TImageList* images)
{
    imageIndex_ = index;
    // Without a list, or with an index outside it, the icon is cleared, while ImageIndex() still
    // reports the number given.
    action_->setIcon(images ? images->Glyph(index) : QIcon());
}

void TMenuItem::SetSubmenu(const std::vector<TMenuItem*>& children)
{
    if (!submenu_) {
        submenu_ = new QMenu(action_->text());
        submenu_->setObjectName(name_ + QLatin1String("Menu"));
        UseMenuStyle(submenu_);
        QObject::connect(action_, &QObject::destroyed, submenu_, &QObject::deleteLater);
        action_->setMenu(submenu_);
    }
    submenu_->clear();
    for (TMenuItem* child : children)
        submenu_->addAction(child->Action());
}

TPopupMenu::TPopupMenu(QWidget* owner, const QString& name) : QMenu(owner)
{
    setObjectName(name);
    UseMenuStyle(this);
    InstallAccessibleInterfaces();
}

void TPopupMenu::SetItems(const std::vector<TMenuItem*>& items)
{
    items_ = items;
    // clear() deletes actions that this menu owns and no other widget shows, so items passed in
    // again need a different owner.
    clear();
    for (TMenuItem* item : items)
        addAction(item->Action());
}

void TPopupMenu::Popup(const QPoint& screenPos)
{
    exec(screenPos);
}

void TPopupMenu::PopupFromKeyboard(const QPoint& screenPos)
{
    // Once the menu is on screen, inside its own event loop.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() || activeAction())
            return;
        for (QAction* entry : actions()) {
            if (entry->isVisible() && !entry->isSeparator()) {
                setActiveAction(entry);
                return;
            }
        }
    });
    exec(screenPos);
}
