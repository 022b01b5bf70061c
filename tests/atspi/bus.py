"""What the tests that read the programs over the accessibility bus share: waiting for the bus,
a program's objects, pressing a button, and the programs of a build."""

import os
import time

import pyatspi
from gi.repository import GLib

LAUNCHER = "ejercicios"


def pump(seconds=0.05):
    """Lets the bus deliver events for a moment."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


def wait_for(predicate, what, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            value = predicate()
        except GLib.GError:
            # An object went away while we read it (a box closing): the tree is changing, look again.
            value = None
        if value:
            return value
        pump()
    raise AssertionError("no llegó: " + what)


def wait_for_registry():
    # The registry starts on first use; wait for it before the first program looks for it.
    wait_for(lambda: pyatspi.Registry.getDesktop(0) is not None, "el registro de accesibilidad", 30)


def descendants(node):
    if node is None:  # an object that went away while we read it
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def application(process, name=None):
    """The application of a running process on the bus (of that name, where one is given)."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == process.pid and name in (None, app.name):
            return app
    return None


def alert_of(app):
    """The first message box the application shows, or None."""
    return next((n for n in descendants(app) if n.getRoleName() == "alert"), None)


def press(button):
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)


def programs(bindir):
    """Every program of the build and the launcher, by executable name."""
    with open(os.path.join(bindir, "..", "programs.tsv"), encoding="utf-8") as tsv:
        return [line.split("\t")[0] for line in tsv if line.strip()] + [LAUNCHER]
