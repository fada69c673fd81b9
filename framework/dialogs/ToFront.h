#pragma once

#include <QShowEvent>

// A dialog that comes to the front with the focus each time it is shown. A
// question that follows a drop opens while the file manager it came from
// still has the focus; a desktop that keeps new windows from taking it would
// leave the question behind that window.
template <class Dialog>
class ToFrontOnShow final : public Dialog {
public:
    using Dialog::Dialog;

protected:
    void showEvent(QShowEvent* event) override
    {
        Dialog::showEvent(event);
        this->raise();
        this->activateWindow();
    }
};
