/*
 * Supplies Qt's accessibility layer with interfaces for the application, plain widgets, menus and
 * menu entries. One factory, installed once, chooses by class name, and a null result leaves the
 * object to the factories installed before it. Menus and entries reach one another through
 * queryAccessibleInterface(), so a reader can walk from menu to entry to submenu and back. The
 * application's texts and the mark on hidden widgets are looked up at each query, so a change
 * needs no new interface.
 */
#include "framework/Accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>

namespace {

// Marks a widget that its parent leaves out of its accessible children.
constexpr char kHiddenProperty[] = "trashletHiddenFromScreenReaders";

// Returned by reference, so that the setter and the interface share one string; being local to the
// function, it is built at first use.
QString& ApplicationName()
{
    static QString name;
    return name;
}

QString& ApplicationDescription()
{
    static QString description;
    return description;
}

// An empty name falls through to Qt's own text. The description needs no such test, as the factory
// makes this interface only when there is one.
class TAccessibleApplication final : public QAccessibleApplication {
public:
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && !ApplicationName().isEmpty())
            return ApplicationName();
        if (t == QAccessible::Description)
            return ApplicationDescription();
        return QAccessibleApplication::text(t);
    }
};

// A plain widget's interface whose children are its child widgets, less the
// ones hidden from screen readers.
class TAccessibleContainer final : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    // The count, child() and indexOfChild() all go through the same filtered list, so their
    // indexes agree: with A, a hidden B and C, the count is 2 and C has index 1.
    int childCount() const override { return static_cast<int>(Children().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = Children();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        // An object that is no widget casts to null, which is never in the list, so the answer is
        // -1.
        return static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    // As Qt counts a widget's children: child widgets that are not windows.
    QList<QWidget*> Children() const
    {
        QList<QWidget*> children;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child && !child->isWindow() && !qobject_cast<QMenu*>(child) &&
                !child->property(kHiddenProperty).toBool())
                children.append(child);
        }
        return children;
    }
};

// The search goes on one past the removed "&", which keeps the second of a pair: "Save && &Quit"
// loses the one at 5, then the one at 7, and becomes "Save & Quit".
QString WithoutMnemonic(QString caption)
{
    // "&&" stands for "&"; a lone "&" marks the next letter.
    for (qsizetype at = caption.indexOf(u'&'); at >= 0 && at < caption.size(); at = caption.indexOf(u'&', at + 1))
        caption.remove(at, 1);
    return caption;
}

// Null when the action sits in no menu; when none of its menus is visible, the first one found is
// taken.
QMenu* MenuOf(const QAction* action)
{
    // An action may sit in more than one menu: the one on screen is the one
    // being read.
    QMenu* first = nullptr;
    for (QObject* object : action->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(object)) {
            if (menu->isVisible())
                return menu;
            if (!first)
                first = menu;
        }
    }
    return first;
}

// A menu entry: a check box while it carries a check mark (checked or not),
// an expandable entry while it opens a submenu, unavailable while disabled.
class TAccessibleMenuEntry final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit TAccessibleMenuEntry(QAction* action) : action_(action) {}

    // An entry taken out of its last menu turns invalid too, even though its action lives on. The
    // methods below use action_ unchecked, so this must hold before they are called.
    bool isValid() const override { return action_ && MenuOf(action_); }
    QObject* object() const override { return action_; }
    QWindow* window() const override
    {
        QMenu* menu = MenuOf(action_);
        return menu ? menu->windowHandle() : nullptr;
    }

    // Parent, window, rectangle and state all ask MenuOf() anew, so an action shared by two menus
    // is described in the one that is open.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(MenuOf(action_)); }
    int childCount() const override { return action_->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && action_->menu() ? QAccessible::queryAccessibleInterface(action_->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && action_->menu() && child->object() == action_->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* submenu = child(0);
        return submenu && submenu->rect().contains(x, y) ? submenu : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return WithoutMnemonic(action_->text());
        if (t == QAccessible::Accelerator)
            return action_->shortcut().toString(QKeySequence::NativeText);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        QMenu* menu = MenuOf(action_);
        if (!menu)
            return {};
        // actionGeometry() is relative to the menu, while readers expect screen coordinates: an
        // entry at (0, 24) in a menu at (300, 200) is reported at (300, 224).
        return menu->actionGeometry(action_).translated(menu->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override
    {
        // Tested first, so that a separator stays one even if its action is checkable.
        if (action_->isSeparator())
            return QAccessible::Separator;
        return action_->isCheckable() ? QAccessible::CheckBox : QAccessible::MenuItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        QMenu* menu = MenuOf(action_);
        if (!menu || !menu->isVisible() || !action_->isVisible())
            state.invisible = true;
        if (menu && menu->activeAction() == action_)
            state.focused = true;
        if (action_->isSeparator() || !action_->isEnabled())
            state.disabled = true;
        state.checkable = action_->isCheckable();
        state.checked = action_->isChecked();
        // Expanded and collapsed are opposites and are set only with a submenu; a plain entry
        // carries neither.
        if (QMenu* submenu = action_->menu()) {
            state.expandable = true;
            state.expanded = submenu->isVisible();
            state.collapsed = !submenu->isVisible();
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the action interface is the second base, whose address differs from
        // `this`, and a void pointer could not be adjusted later.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    // An entry offers one action at most, and doAction() must know each name given here. A submenu
    // takes precedence over a check mark.
    QStringList actionNames() const override
    {
        if (action_->isSeparator())
            return {};
        if (action_->menu())
            return {showMenuAction()};
        return {action_->isCheckable() ? toggleAction() : pressAction()};
    }

    void doAction(const QString& actionName) override
    {
        if (!action_->isEnabled())
            return;
        // The submenu is reached through the menu that holds the entry, by making the entry the
        // active one there.
        if (actionName == showMenuAction()) {
            if (QMenu* menu = MenuOf(action_))
                menu->setActiveAction(action_);
        } else if (actionName == pressAction() || actionName == toggleAction()) {
            // trigger() flips a checkable action itself, so pressing and toggling need no separate
            // handling.
            action_->trigger();
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Becomes null when the action is destroyed, which isValid() reports.
    QPointer<QAction> action_;
};

// A menu, named by its own title, else by the entry that opens it, else
// (a popup menu) by its owner.
class TAccessibleMenu final : public QAccessibleWidget {
public:
    explicit TAccessibleMenu(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    QString text(QAccessible::Text t) const override
    {
        // Qt's answer comes first, so an accessible name set on the menu wins over the fallbacks
        // below; texts other than the name are returned as Qt gives them.
        QString text = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !text.isEmpty())
            return text;
        if (!Menu()->title().isEmpty())
            return WithoutMnemonic(Menu()->title());
        if (QAccessibleInterface* entry = Entry())
            return entry->text(QAccessible::Name);
        QWidget* owner = Menu()->parentWidget();
        return owner ? owner->accessibleName() : QString();
    }

    // Separators and hidden actions count as well, so indexes match the menu's own action list; an
    // entry's state() tells that it is hidden.
    int childCount() const override { return static_cast<int>(Menu()->actions().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAction*> actions = Menu()->actions();
        return index >= 0 && index < actions.size() ? QAccessible::queryAccessibleInterface(actions[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? static_cast<int>(Menu()->actions().indexOf(qobject_cast<QAction*>(child->object()))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAction* action = Menu()->actionAt(Menu()->mapFromGlobal(QPoint(x, y)));
        return action && !action->isSeparator() ? QAccessible::queryAccessibleInterface(action) : nullptr;
    }
    // A submenu's parent is the entry that opens it, matching that entry's child(0); otherwise the
    // walks up and down would disagree.
    QAccessibleInterface* parent() const override
    {
        if (QAccessibleInterface* entry = Entry())
            return entry;
        return QAccessibleWidget::parent();
    }

private:
    QMenu* Menu() const { return static_cast<QMenu*>(widget()); }

    // The entry of another menu that opens this one as its submenu.
    QAccessibleInterface* Entry() const
    {
        // A QMenu has a menuAction() even when no menu contains it, so only finding it in another
        // menu proves that this is a submenu.
        QAction* opener = Menu()->menuAction();
        for (QObject* object : opener->associatedObjects()) {
            if (qobject_cast<QMenu*>(object) && object != Menu())
                return QAccessible::queryAccessibleInterface(opener);
        }
        return nullptr;
    }
};

QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object)
{
    // Asked for each class of the object, most derived first, before Qt's
    // own interfaces for that class.
    if (object == qApp && !ApplicationDescription().isEmpty())
        return className == QLatin1String("QApplication") ? new TAccessibleApplication : nullptr;
    // An action outside any menu gets null here. The static casts in this function rely on the
    // class name being one of the object's own classes.
    if (className == QLatin1String("QAction")) {
        auto* action = static_cast<QAction*>(object);
        return MenuOf(action) ? new TAccessibleMenuEntry(action) : nullptr;
    }
    if (className == QLatin1String("QMenu"))
        return new TAccessibleMenu(static_cast<QMenu*>(object));
    // Only a widget that no more derived class has claimed (a label, a
    // button ... have their own) reaches the plain widget's interface.
    if (className == QLatin1String("QWidget"))
        return new TAccessibleContainer(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces()
{
    // After the toolkit's own factory, which QApplication installs: the
    // factory installed last is asked first.
    Q_ASSERT(qApp);
    // The initializer of a local static runs once, so repeated calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleFactory);
        return true;
    }();
    (void)installed;
}

void SetAccessibleApplication(const QString& name, const QString& description)
{
    // The texts are stored before the factory goes in, since it passes over the application while
    // the description is empty.
    ApplicationName() = name;
    ApplicationDescription() = description;
    InstallAccessibleInterfaces();
}

void HideFromScreenReaders(QWidget* widget)
{
    // The mark is read by TAccessibleContainer alone, so the factory that creates it has to be in
    // place.
    InstallAccessibleInterfaces();
    widget->setProperty(kHiddenProperty, true);
}
