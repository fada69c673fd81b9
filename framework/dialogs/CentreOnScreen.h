#pragma once

#include <QShowEvent>

class QWidget;

// Moves a top-level window so that its frame is centred on the primary screen
// (the whole screen, not only the part left free by panels).
void CentreOnScreen(QWidget* window);

// A dialog class that centres itself on the screen each time it is shown, once
// it knows its final size and frame (a QMessageBox works its size out only
// while it is being shown).
template <class Dialog>
class CentredOnScreen final : public Dialog {
public:
    using Dialog::Dialog;

protected:
    void showEvent(QShowEvent* event) override
    {
        Dialog::showEvent(event);
        CentreOnScreen(this);
    }
};
