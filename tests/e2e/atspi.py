#!/usr/bin/python3
"""Reads and drives one application's controls over the accessibility bus, as a screen reader
does. One command per run; prints what it found and exits 0, or exits 1 when the control is not
there (yet).

  atspi.py APP find NAME                  the control's role, states and description
  atspi.py APP act NAME ACTION            performs the named action (Press, Toggle, ...)
  atspi.py APP described DESCRIPTION      the name of the control with that description
  atspi.py APP type NAME TEXT             replaces the text of an entry, as typing does
  atspi.py APP select NAME ROW            selects a row of a list or table
  atspi.py APP keys WINDOW                the commands of that window's menus and their keys,
                                          "name<TAB>key;key" a line
  atspi.py APP app-name                   the names of the applications on the bus
  atspi.py APP windows                    the roles and names of the open windows
  atspi.py APP items LIST                 the items of a list: "role<TAB>name<TAB>states<TAB>
                                          description" a line, in the list's order
  atspi.py APP sweep [WINDOW]             every control a user can reach that breaks the
                                          accessibility rules, one "window<TAB>role<TAB>name<TAB>
                                          what is wrong" a line (nothing when all is well); in
                                          the open windows of that name only, when given

NAME may be "ROLE/NAME" ("radio button/Record") where several controls share a name.
"""
import re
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
              pyatspi.STATE_SHOWING: "showing", pyatspi.STATE_PRESSED: "pressed",
              pyatspi.STATE_SELECTED: "selected", pyatspi.STATE_SELECTABLE: "selectable",
              pyatspi.STATE_FOCUSED: "focused"}
    present = node.getState().getStates()
    return sorted(text for state, text in wanted.items() if state in present)


# The controls a user works. Their names come from their text, or for entries, tables and
# their like from the label that stands for them (the buddy) or an accessible name.
NAMED_BY_LABEL = {"text", "password text", "table", "tree table", "list", "tree", "combo box",
                  "spin button", "slider", "tree view", "list box"}
PRESSABLE = {"push button", "toggle button", "check box", "radio button", "menu item",
             "check menu item", "radio menu item", "page tab"}
CONTROLS = PRESSABLE | NAMED_BY_LABEL


def window_of(path):
    for node in reversed(path):
        if node.getRoleName() in ("frame", "dialog", "window", "alert", "file chooser"):
            return node.name or node.getRoleName()
    return "?"


def key_binding(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return ""
    return ";".join(action.getKeyBinding(i) for i in range(action.nActions))


def choices(combo):
    return {item.name for child in combo if child is not None for item in child if item is not None}


def labelled(node):
    return any(r.getRelationType() == pyatspi.RELATION_LABELLED_BY for r in node.getRelationSet())


def problems(node, role, in_menu_bar, in_popup):
    found = []
    if not node.name:
        found.append("no name" + (" (no label stands for it)" if role in NAMED_BY_LABEL else ""))
    elif "&" in node.name:
        found.append("an ampersand in its name")
    elif role == "combo box" and node.name in choices(node) and not labelled(node):
        # Qt on Linux names a combo box by its current choice and leaves what it is for to the
        # label that stands for it (its buddy), which a screen reader reads with it.
        found.append("named by its value, with no label")
    if role in PRESSABLE:
        try:
            if node.queryAction().nActions == 0 and pyatspi.STATE_ENABLED in node.getState().getStates():
                found.append("no action")
        except NotImplementedError:
            found.append("no action")
    if in_menu_bar:
        # A menu title opens with its mnemonic; a command inside a menu needs a key of its own
        # (its mnemonic works only while the menu is open, and a tooltip never shows there).
        keys = [k for k in key_binding(node).split(";") if k]
        if not keys or (in_popup and all(re.fullmatch(r"Alt\+.", k) for k in keys)):
            found.append("no keyboard shortcut")
    elif not node.description:
        found.append("no tooltip")
    return found


def menu_keys(top):
    """(command name, its keys) of every command in the menus of a window's menu bars."""
    out, stack, seen = [], [(top, False)], 0
    while stack and seen < MAX_NODES:
        node, in_popup = stack.pop()
        seen += 1
        role = node.getRoleName()
        if in_popup and role in PRESSABLE:
            out.append((node.name, [k for k in key_binding(node).split(";") if k]))
        if role in ("menu bar", "popup menu", "menu") or in_popup or \
                pyatspi.STATE_SHOWING in node.getState().getStates():
            stack.extend((c, in_popup or role in ("popup menu", "menu")) for c in node if c is not None)
    return out


def sweep(app, window=None):
    """Every offender among the shown controls of the open windows and their menus' commands."""
    tops = [w for w in app if w is not None and window in (None, w.name)]
    out, stack, seen = [], [(w, [app], False, False) for w in tops], 0
    # One key for two commands of a window is ambiguous: Qt then runs neither.
    for top in tops:
        owners = {}
        for name, keys in menu_keys(top):
            for key in keys:
                owners.setdefault(key, set()).add(name)
        for key, names in owners.items():
            if len(names) > 1:
                for name in names:
                    out.append("\t".join((top.name, "menu item", name, "shares its key %s with %s"
                                           % (key, ", ".join(sorted(names - {name}))))))
    while stack and seen < MAX_NODES:
        node, path, in_menu_bar, in_popup = stack.pop()
        seen += 1
        role = node.getRoleName()
        showing = pyatspi.STATE_SHOWING in node.getState().getStates()
        if role in CONTROLS and (showing or in_menu_bar):
            for problem in problems(node, role, in_menu_bar, in_popup):
                out.append("\t".join((window_of(path), role, node.name, problem)))
        # A list's or a table's cells are not controls of their own; what a hidden widget holds
        # is hidden too (a menu's commands are read closed).
        if role in ("table", "tree table", "list", "tree") or not (showing or in_menu_bar or role == "menu bar"):
            continue
        below = (in_menu_bar or role == "menu bar", in_popup or role in ("popup menu", "menu"))
        stack.extend((c, path + [node]) + below for c in node if c is not None)
    return sorted(set(out))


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
    if argv[2] == "sweep":
        print("\n".join(sweep(app, argv[3] if len(argv) > 3 else None)))
        return 0
    if argv[2] == "keys":
        for top in app:
            if top is not None and top.name == argv[3]:
                print("\n".join("%s\t%s" % (name, ";".join(keys)) for name, keys in menu_keys(top)))
                return 0
        return 1
    if argv[2] == "items":
        for node in walk(app):
            if node.name == argv[3] and node.getRoleName() == "list":
                for item in node:
                    if item is not None:
                        print(item.getRoleName(), item.name, ",".join(states(item)), item.description, sep="\t")
                return 0
        return 1
    if argv[2] == "windows":
        print("\n".join("%s\t%s" % (w.getRoleName(), w.name) for w in app if w is not None))
        return 0
    command, key = argv[2], argv[3]
    for node in walk(app):
        if command == "described" and node.description == key:
            print(node.name)
            return 0
        role, _, name = key.rpartition("/")
        if command in ("find", "act", "type", "select") and node.name == name and role in ("", node.getRoleName()):
            if command == "find":
                print(node.getRoleName(), ",".join(states(node)), node.description, sep="\t")
                return 0
            if command == "select":
                return 0 if node.queryTable().addRowSelection(int(argv[4])) else 1
            if command == "type":
                return 0 if node.queryEditableText().setTextContents(argv[4]) else 1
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
