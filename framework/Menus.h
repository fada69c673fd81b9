#pragma once

#include <QIcon>
#include <QList>
#include <QMenu>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QWidget;

// A list of 16 x 16 glyphs that menu items refer to by index.
class TImageList final {
public:
    void Add(const QIcon& glyph) { glyphs_.push_back(glyph); }
    int Count() const { return static_cast<int>(glyphs_.size()); }
    QIcon Glyph(int index) const;

private:
    std::vector<QIcon> glyphs_;
};

// One entry of a popup menu: a command, a separator ("-") or a submenu.
// Its check mark is plain state: choosing the item does not change it, the
// item's handler does.
class TMenuItem final {
public:
    TMenuItem(QObject* owner, const QString& name, const QString& caption);
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    const QString& Name() const { return name_; }
    QString Caption() const;
    bool IsSeparator() const;

    bool Checked() const;
    void SetChecked(bool checked);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Visible() const;
    void SetVisible(bool visible);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index, const TImageList* images);

    // Makes this item a submenu holding `children`, in order.
    void SetSubmenu(const std::vector<TMenuItem*>& children);

    std::function<void()> OnClick;
    QAction* Action() const { return action_; }

private:
    QString name_;
    QString caption_;
    QAction* action_;
    QMenu* submenu_ = nullptr;
    int imageIndex_ = -1;
};

// The popup menu: its items in order; opens at a screen position and runs
// the chosen item's handler.
class TPopupMenu final : public QMenu {
public:
    TPopupMenu(QWidget* owner, const QString& name);

    void SetItems(const std::vector<TMenuItem*>& items);
    const std::vector<TMenuItem*>& Items() const { return items_; }

    // Opens the menu and returns when it has closed.
    void Popup(const QPoint& screenPos);
    // The same, opened from the keyboard: its first entry is the current one
    // from the start, so that the arrows and screen readers begin there.
    void PopupFromKeyboard(const QPoint& screenPos);

private:
    std::vector<TMenuItem*> items_;
};
