#!/usr/bin/python3
"""Reads and drives one application's controls over the accessibility bus, as a screen reader
does. One command per run; prints what it found and exits 0, or exits 1 when the control is not
there (yet).

  atspi.py APP find NAME                  the control's role, states and description
  atspi.py APP act NAME ACTION            performs the named action (Press, Toggle, ...)
  atspi.py APP described DESCRIPTION      the name of the control with that description
  atspi.py APP app-name                   the names of the applications on the bus

NAME may be "ROLE/NAME" ("radio button/Record") where several controls share a name.
"""
import sys

import pyatspi

MAX_NODES = 5000  # a bound on the walk, whatever the application shows


def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def walk(root):
    seen, stack = 0, [root]
    while stack and seen < MAX_NODES:
        node = stack.pop()
        seen += 1
        yield node
        stack.extend(c for c in node if c is not None)


def states(node):
    wanted = {pyatspi.STATE_CHECKED: "checked", pyatspi.STATE_ENABLED: "enabled",
              pyatspi.STATE_SHOWING: "showing", pyatspi.STATE_PRESSED: "pressed"}
    present = node.getState().getStates()
    return sorted(text for state, text in wanted.items() if state in present)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    app = application(argv[1])
    if argv[2] == "app-name":
        names = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
        print("\n".join(names))
        return 0 if names else 1
    if app is None:
        return 1
    command, key = argv[2], argv[3]
    for node in walk(app):
        if command == "described" and node.description == key:
            print(node.name)
            return 0
        role, _, name = key.rpartition("/")
        if command in ("find", "act") and node.name == name and role in ("", node.getRoleName()):
            if command == "find":
                print(node.getRoleName(), ",".join(states(node)), node.description, sep="\t")
                return 0
            action = node.queryAction()
            for i in range(action.nActions):
                if action.getName(i) == argv[4]:
                    return 0 if action.doAction(i) else 1
            print("no action %r; has %s" % (argv[4], [action.getName(i) for i in range(action.nActions)]),
                  file=sys.stderr)
            return 1
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
