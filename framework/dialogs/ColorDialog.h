#pragma once

class QWidget;

// A colour value of the display: 0x00BBGGRR, red in the low byte. A value with
// the top bit set names one of the system's colours by its index in the low
// byte (0x80000008 is the window text colour).
//
// The plain red, green and blue value of `color`: system colours resolved
// through the application's palette, the top byte of all others dropped.
int ColorToRGB(int color);

// The colour dialog shared by both count-colour commands: on Windows the
// system's (ChooseColor), elsewhere Qt's own (object name "ColorDialog").
//
// Execute() opens it modally, owned by the parent's window, preset with
// ColorToRGB(Color); after OK, Color holds the chosen plain value and
// Execute() returns true; after Cancel or closing, Color is unchanged and it
// returns false. The custom colours the user defines stay for the rest of the
// run, for every TColorDialog, and are never saved: nothing is read from or
// written to Qt's own settings or a file.
class TColorDialog final {
public:
    bool Execute(QWidget* parent);

    int Color = 0;
};
