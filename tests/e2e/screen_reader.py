"""What a screen reader hears from the gadget, through AT-SPI: the tree of the
running gadget (the application, the window, its count) and the announcements
of its menu, opened with the mouse and with the keyboard.

    screen_reader.py PID X Y COUNT INFO_DIR

PID is the gadget's process, X,Y a point on it (where the X server has it),
COUNT the number it shows, INFO_DIR the info
folder of the trash it counts: emptied after the tree is read, so that the
menu's Empty Trashlet is unavailable. The gadget and its menu are driven with
xdotool on $DISPLAY; each check prints "ok   - ..." or "FAIL - ...", and the
exit status is 1 when one failed.
"""
import pathlib
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

PROGRAM_DESCRIPTION = "A desktop gadget that watches the trash"
failures = 0


def check(description, passed, *details):
    global failures
    print(("ok   - " if passed else "FAIL - ") + description, flush=True)
    if not passed:
        failures += 1
        for detail in details:
            print("         " + str(detail), flush=True)


def states_of(accessible):
    return set(accessible.getState().getStates())


def spoken(accessible):
    """The announcement of a focused object, as a screen reader puts it
    together: name, role, then the states a listener needs to know."""
    states = states_of(accessible)
    role = accessible.getRoleName()
    words = [accessible.name, role]
    if role in ("check box", "check menu item"):
        words.append("checked" if pyatspi.STATE_CHECKED in states else "not checked")
    elif pyatspi.STATE_CHECKED in states:
        words.append("checked")
    if pyatspi.STATE_EXPANDABLE in states:
        words.append("expanded" if pyatspi.STATE_EXPANDED in states else "collapsed")
    if pyatspi.STATE_SENSITIVE not in states:
        words.append("unavailable")
    return ", ".join(words)


def pump(seconds):
    """Lets AT-SPI deliver what the gadget sends for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        pump(0.05)
        if predicate():
            return True
    return predicate()


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True)
    pump(0.4)


def find_application(pid):
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            try:
                if application is not None and application.get_process_id() == pid:
                    return application
            except GLib.GError:
                pass
        pump(0.1)
    return None


def descendants(accessible):
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield child
            yield from descendants(child)


def centre(accessible):
    extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


class Listener:
    """Records what is announced: each object that takes the focus, and each
    popup menu that appears."""

    def __init__(self):
        self.heard = []
        self.menus = []
        pyatspi.Registry.registerEventListener(self.on_focus, "object:state-changed:focused")
        pyatspi.Registry.registerEventListener(self.on_showing, "object:state-changed:showing")

    def on_focus(self, event):
        if event.detail1 != 1:
            return
        text = spoken(event.source)
        if not self.heard or self.heard[-1] != text:
            self.heard.append(text)

    def on_showing(self, event):
        if event.detail1 == 1 and event.source.getRoleName() == "popup menu":
            self.menus.append(event.source)
            self.heard.append(f"{event.source.name}, popup menu".lstrip(", "))

    def reset(self):
        self.heard = []
        self.menus = []


def in_order(expected, heard):
    """Whether every expected announcement was heard, in this order."""
    position = 0
    for text in heard:
        if position < len(expected) and text == expected[position]:
            position += 1
    return position == len(expected)


def check_heard(description, how, expected, listener):
    """Checks what was heard, then closes the menu and its submenu."""
    print(f"# heard {how}:", *listener.heard, sep="\n#   ")
    check(description, in_order(expected, listener.heard), f"expected in order: {expected}",
          f"heard: {listener.heard}")
    xdotool("key", "Escape")
    xdotool("key", "Escape")
    pump(0.5)


def entry(menu, name):
    for index in range(menu.childCount):
        child = menu.getChildAtIndex(index)
        if child is not None and child.name == name:
            return child
    return None


def main():
    pid, gadget_x, gadget_y, count = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    info = pathlib.Path(sys.argv[5])
    application = find_application(pid)
    check("the gadget is on the accessibility bus", application is not None)
    if application is None:
        return 1
    print(f"# application: {application.name!r}, description {application.description!r}")
    check("the application is named Trashlet", application.name == "Trashlet", application.name)
    check("the application's description is the program's own", application.description == PROGRAM_DESCRIPTION,
          application.description)
    window = application.getChildAtIndex(0)
    print(f"# window: {spoken(window)}, description {window.description!r}")
    for child in descendants(window):
        print(f"#   {child.getRoleName()} {child.name!r}")
    named_count = [child for child in descendants(window) if child.name == count]
    check(f"the count {count} is read once (one object named with it)", len(named_count) == 1,
          [f"{child.getRoleName()} {child.name!r}" for child in named_count])

    for item in info.glob("*.trashinfo"):
        item.unlink()
    xdotool("mousemove", gadget_x, gadget_y)
    xdotool("click", "2")  # a middle press recounts
    check("after a recount the gadget describes an empty trash",
          wait_for(lambda: window.description == "The trash is empty", 5), window.description)

    listener = Listener()

    # With the mouse: open it with the right button, then point at entries.
    xdotool("mousemove", gadget_x, gadget_y)
    xdotool("click", "3")
    wait_for(lambda: listener.menus, 5)
    check("a right click opens the menu, and it is announced", bool(listener.menus), listener.heard)
    if listener.menus:
        menu = listener.menus[0]
        for name in ("Empty Trashlet", "Open", "Position"):
            item = entry(menu, name)
            if item is not None:
                xdotool("mousemove", *map(str, centre(item)))
                pump(0.3)
        wait_for(lambda: len(listener.menus) > 1, 3)
        if len(listener.menus) > 1:
            item = entry(listener.menus[-1], "Always on Top")
            if item is not None:
                x, y = centre(item)
                xdotool("mousemove", str(x), str(y))
                xdotool("mousemove", str(x + 1), str(y))
                pump(0.5)
    check_heard("pointing at entries announces each with its enabled state, submenu and check mark",
                "with the mouse",
                ["Trashlet, popup menu", "Empty Trashlet, menu item, unavailable", "Open, menu item",
                 "Position, menu item, collapsed", "Position, popup menu", "Always on Top, check box, not checked"],
                listener)

    # With the keyboard: the menu key on the focused gadget.
    listener.reset()
    xdotool("mousemove", gadget_x, gadget_y)
    xdotool("click", "1")
    xdotool("mousemove", "5", "5")
    xdotool("key", "Menu")
    wait_for(lambda: listener.menus, 5)
    pump(0.5)
    for key in ("Down", "Down", "Down", "Right", "Down", "Escape", "Down", "Right", "Down"):
        xdotool("key", key)
    pump(0.5)
    check_heard("the menu key opens the menu on its first entry, and the arrows announce each entry with its state",
                "with the keyboard",
                ["Trashlet, popup menu", "Empty Trashlet, menu item, unavailable", "Open, menu item",
                 "Clear Recent-Docs, menu item", "Position, menu item, collapsed", "Position, popup menu",
                 "Always on Top, check box, not checked", "Lock, check box, not checked",
                 "Config, menu item, collapsed", "Config, popup menu", "Auto Update, check box, not checked",
                 "Animation, check box, checked"],
                listener)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
