#!/usr/bin/python3
"""Reads a running program's accessibility tree over AT-SPI, as a screen
reader does, and checks it.

    a11y_tree.py <application name> <window title> <expect file> [--tabs]

The expect file holds lines "role<TAB>name" that must each be found in the
window. Every label, button, check box, tab, text box, list, combo box and
slider must carry a name, and no control may show as a bare "frame" (only
windows are frames). With --tabs each page tab is pressed in turn and its
page checked the same way. Prints the tree; exits 1 on a failure."""
import sys
import time

import pyatspi

NAMED_ROLES = {"label", "push button", "check box", "radio button", "page tab", "text", "list",
               "combo box", "slider", "menu item", "menu"}


def find_app(name, limit=20.0):
    end = time.time() + limit
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def find_window(app, title, limit=20.0):
    end = time.time() + limit
    while time.time() < end:
        for w in app:
            if w is not None and w.name == title and w.getState().contains(pyatspi.STATE_SHOWING):
                return w
        time.sleep(0.2)
    return None


def walk(node, depth=0, out=None):
    if out is None:
        out = []
    out.append((depth, node))
    for c in node:
        if c is not None:
            walk(c, depth + 1, out)
    return out


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def check(window, expected, label):
    failures = []
    nodes = walk(window)
    print(f"--- {label}: {len(nodes)} nodes, {sum(1 for _, n in nodes if n.name)} named")
    found = set()
    for depth, n in nodes:
        role = n.getRoleName()
        if not showing(n) and depth > 0:
            continue
        print("  " * depth + f"{role}: {n.name!r}")
        found.add((role, n.name))
        if role in NAMED_ROLES and not n.name.strip():
            failures.append(f"{label}: a {role} without a name")
        if role == "frame" and depth > 0:
            failures.append(f"{label}: {n.name!r} shows as a frame")
        if role == "text":
            try:
                n.queryText()
            except NotImplementedError:
                failures.append(f"{label}: text box {n.name!r} does not expose its text")
    for role, name in expected:
        if (role, name) not in found:
            failures.append(f"{label}: no {role} named {name!r}")
    return failures


def main():
    app_name, title, expect_file = sys.argv[1:4]
    tabs = "--tabs" in sys.argv[4:]
    expected = []
    with open(expect_file, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                role, name = line.split("\t", 1)
                expected.append((role, name))

    app = find_app(app_name)
    if app is None:
        print(f"FAIL: no application {app_name!r} on the accessibility bus")
        return 1
    window = find_window(app, title)
    if window is None:
        print(f"FAIL: no window {title!r} of {app_name!r}: {[w.name for w in app if w]}")
        return 1

    failures = []
    if not tabs:
        failures += check(window, expected, title)
    else:
        tab_nodes = [n for _, n in walk(window) if n.getRoleName() == "page tab"]
        if not tab_nodes:
            failures.append("no page tabs")
        found_expected = {(n.getRoleName(), n.name) for _, n in walk(window) if showing(n)}
        for tab in tab_nodes:
            action = tab.queryAction()
            names = [action.getName(i).lower() for i in range(action.nActions)]
            if "press" not in names:
                failures.append(f"tab {tab.name!r} cannot be pressed")
                continue
            action.doAction(names.index("press"))
            time.sleep(0.4)
            if not tab.getState().contains(pyatspi.STATE_SELECTED):
                failures.append(f"tab {tab.name!r} is not selected after a press")
            # The whole window, with this tab's page showing: the expectations
            # of other pages are not looked for here.
            page_failures = check(window, [], f"{title} / {tab.name}")
            failures += page_failures
            for _, n in walk(window):
                if showing(n):
                    found_expected.add((n.getRoleName(), n.name))
        for role, name in expected:
            if (role, name) not in found_expected:
                failures.append(f"no {role} named {name!r} on any page")

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
