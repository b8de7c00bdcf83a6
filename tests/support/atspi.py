#!/usr/bin/python3
"""What a screen reader sees of a program, through AT-SPI (pyatspi).

    atspi.py tree PID [ROLE [NAME]]  waits (30 s at most) until the program's
                                      application shows a node of that role
                                      (and name), then prints its tree
    atspi.py press PID NAME [ROLE]    does the first action (press, click) of
                                      the showing, sensitive node of that name
                                      and role (a push button unless named)

The tree is one node a line, tab-separated: depth, role, name, description,
"x y width height" on the screen, the states checked, focused,
sensitive and showing that hold, and the names of the nodes that label it
(its labelled-by relation). The application's line comes first, at
depth 0. Run with Debian's python (/usr/bin/python3), on the session bus
that the program's accessibility bridge uses.
"""
import sys
import time

import pyatspi

STATES = [("checked", pyatspi.STATE_CHECKED), ("focused", pyatspi.STATE_FOCUSED),
          ("sensitive", pyatspi.STATE_SENSITIVE), ("showing", pyatspi.STATE_SHOWING)]


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid and app.childCount > 0:
                return app
        except Exception:
            pass
    return None


def nodes(acc, depth=0):
    yield depth, acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child, depth + 1)


def clean(text):
    return (text or "").replace("\t", " ").replace("\n", " ")


def line(depth, acc):
    try:
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        box = "%d %d %d %d" % (e.x, e.y, e.width, e.height)
    except Exception:
        box = "0 0 0 0"
    state = acc.getState()
    states = ",".join(name for name, s in STATES if state.contains(s))
    labels = []
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            labels += [clean(relation.getTarget(i).name) for i in range(relation.getNTargets())]
    return "\t".join([str(depth), acc.getRoleName(), clean(acc.name), clean(acc.description), box, states,
                      ",".join(labels)])


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def wait(pid, found):
    deadline = time.time() + 30
    while time.time() < deadline:
        try:
            app = application(pid)
            if app is not None:
                match = found(app)
                if match is not None:
                    return app, match
        except Exception:
            pass  # a window went away meanwhile: look again
        time.sleep(0.2)
    return None, None


def main(argv):
    if len(argv) < 3 or argv[1] not in ("tree", "press"):
        print(__doc__, file=sys.stderr)
        return 2
    pid = int(argv[2])
    if argv[1] == "tree":
        role = argv[3] if len(argv) > 3 else None
        name = argv[4] if len(argv) > 4 else None

        def found(app):
            for _, acc in nodes(app):
                if (role is None or acc.getRoleName() == role) and (name is None or acc.name == name) and \
                        (role is None or showing(acc)):
                    return acc
            return None

        app, _ = wait(pid, found)
        if app is None:
            print("no application of process %d with a showing %s %s" % (pid, role or "", name or ""),
                  file=sys.stderr)
            return 1
        for depth, acc in nodes(app):
            print(line(depth, acc))
        return 0

    name = argv[3]
    role = argv[4] if len(argv) > 4 else "push button"

    def found(app):
        for _, a in nodes(app):
            if a.name == name and a.getRoleName() == role and showing(a) and \
                    a.getState().contains(pyatspi.STATE_SENSITIVE):
                return a
        return None

    _, acc = wait(pid, found)
    if acc is None:
        print("no showing, sensitive %s named %r" % (role, name), file=sys.stderr)
        return 1
    # The node's interfaces may not be known yet right after it appeared.
    deadline = time.time() + 10
    while True:
        try:
            acc.get_interfaces()
            acc.queryAction().doAction(0)
            break
        except NotImplementedError:
            if time.time() > deadline:
                print("the %s %r has no action: %s" % (role, name, acc.get_interfaces()), file=sys.stderr)
                return 1
            time.sleep(0.2)
    print("pressed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
