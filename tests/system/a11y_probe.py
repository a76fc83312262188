"""What a screen reader finds in a chat window, through the AT-SPI bus.

usage: a11y_probe.py tree TITLE             every focusable control named; prints the tree
       a11y_probe.py address TITLE NAME VALUE  one object NAME, no children, text VALUE
       a11y_probe.py radios TITLE NAME...   radio buttons of these names
       a11y_probe.py logline TITLE TEXT     the log's last line holds TEXT
       a11y_probe.py focus TITLE            prints the focused control's name
       a11y_probe.py labelled TITLE ROLE LABEL  one control of ROLE is labelled LABEL
       a11y_probe.py listen TITLE TEXT READY SECONDS
                                            waits for a notification of TEXT being shown,
                                            writes READY once it listens
"""
import sys
import time

import pyatspi
from gi.repository import GLib


def window(title):
    # A program shows up on the bus a moment after its window.
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            for frame in app or []:
                if frame is not None and frame.name == title:
                    return frame
        time.sleep(0.1)
    sys.exit(f"FAIL: no accessible window {title!r}")


def walk(node, depth=0):
    yield node, depth
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def tree(title):
    unnamed = []
    for node, depth in walk(window(title)):
        states = node.getState()
        focusable = states.contains(pyatspi.STATE_FOCUSABLE)
        print("  " * depth + f"{node.getRoleName()} {node.name!r}" + (" focusable" if focusable else ""))
        if focusable and states.contains(pyatspi.STATE_SHOWING) and not node.name.strip():
            unnamed.append(node.getRoleName())
    if unnamed:
        fail(f"focusable controls without a name: {unnamed}")


def address(title, name, value):
    found = [n for n, _ in walk(window(title)) if n.name == name]
    if len(found) != 1:
        fail(f"{len(found)} objects named {name!r}")
    node = found[0]
    if node.childCount != 0:
        fail(f"{name!r} has {node.childCount} children")
    if text_of(node) != value:
        fail(f"{name!r} reads {text_of(node)!r}, not {value!r}")


def radios(title, names):
    roles = {n.name: n.getRole() for n, _ in walk(window(title)) if n.name in names}
    for name in names:
        if roles.get(name) != pyatspi.ROLE_RADIO_BUTTON:
            fail(f"{name!r} is {roles.get(name)}, not a radio button")


def logline(title, expected):
    logs = [n for n, _ in walk(window(title)) if n.name == "Chatverlauf"]
    if not logs:
        fail("no log named Chatverlauf")
    lines = [line for line in text_of(logs[0]).split("\n") if line]
    if not lines or expected not in lines[-1]:
        fail(f"the log's last line is {lines[-1:]!r}")


def labelled(title, role, label):
    def labels(node):
        return [target.name for relation in node.getRelationSet()
                if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
    found = [n for n, _ in walk(window(title)) if n.getRoleName() == role]
    named = [n for n in found if label in labels(n)]
    if len(named) != 1:
        fail(f"{len(named)} of the {len(found)} controls of the role {role!r} "
             f"are labelled {label!r}")


def focus(title):
    for node, _ in walk(window(title)):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            print(node.name)
            return
    print("")


def listen(title, expected, ready, seconds):
    window(title)  # the window is on the bus before anything is awaited
    heard = []

    def on_event(event):
        source = event.source
        if event.detail1 == 1 and source.getRole() == pyatspi.ROLE_NOTIFICATION:
            heard.append(source.name)
            if source.name == expected:
                pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:showing")
    GLib.timeout_add(200, lambda: open(ready, "w").close() and False)
    GLib.timeout_add(int(float(seconds) * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()
    if expected not in heard:
        fail(f"no notification {expected!r} was shown; heard {heard!r}")
    print(f"announced: {expected}")


if __name__ == "__main__":
    command, title, *rest = sys.argv[1:]
    {"tree": lambda: tree(title),
     "address": lambda: address(title, *rest),
     "radios": lambda: radios(title, rest),
     "logline": lambda: logline(title, rest[0]),
     "focus": lambda: focus(title),
     "labelled": lambda: labelled(title, *rest),
     "listen": lambda: listen(title, *rest)}[command]()
