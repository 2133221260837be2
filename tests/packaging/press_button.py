#!/usr/bin/python3
"""Presses a button of a running program over AT-SPI, as a screen reader
user does, and prints the window that opens because of it: a line
"window: <role>: <name>", then "text: <name>" for each label and text in
it. Exits 1 when nothing opens.

    press_button.py <application name> <window title> <button name>
"""
import sys
import time

import pyatspi


def find(limit, look):
    end = time.time() + limit
    while time.time() < end:
        found = look()
        if found is not None:
            return found
        time.sleep(0.2)
    return None


def app_named(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def windows(app):
    return [w for w in app if w is not None and showing(w)]


def main():
    app_name, title, button_name = sys.argv[1:4]
    app = find(20, lambda: app_named(app_name))
    if app is None:
        print(f"no application {app_name!r} on the accessibility bus")
        return 1
    window = find(20, lambda: next((w for w in windows(app) if w.name == title), None))
    if window is None:
        print(f"no window {title!r}: {[w.name for w in windows(app)]}")
        return 1
    button = next((n for n in walk(window) if n.getRoleName() == "push button" and n.name == button_name), None)
    if button is None:
        print(f"no button {button_name!r} in {title!r}")
        return 1
    before = {(w.getRoleName(), w.name) for w in windows(app)}
    action = button.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    action.doAction(names.index("press"))

    def opened():
        for w in windows(app):
            if (w.getRoleName(), w.name) not in before:
                return w
        return None

    new = find(30, opened)
    if new is None:
        print(f"nothing opened: {[w.name for w in windows(app)]}")
        return 1
    # A window fills itself in as it shows: give it a moment.
    time.sleep(1)
    print(f"window: {new.getRoleName()}: {new.name}")
    for n in walk(new):
        if n.getRoleName() in ("label", "text") and n.name:
            print(f"text: {n.name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
