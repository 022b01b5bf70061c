"""Opens every program and the launcher on a Wayland compositor and checks each window the
compositor is given: a native xdg-shell toplevel, its title, its fixed size, a message box, and
a clean end. What the client asks of the compositor is read from its own protocol log."""

import os
import re
import signal
import subprocess
import sys
import time
import unittest

import pyatspi
from gi.repository import GLib

BINDIR = sys.argv.pop(1)
WORKDIR = sys.argv.pop(1)
LAUNCHER = "ejercicios"

# How each program is brought to show a message box: boxes filled (by the label that names
# them), a button pressed, and what the box says. None where the program shows none.
MESSAGE = {
    "uno": ({"INGRESO DE NUMERO": "40000"}, "GUARDAR NUMERO", "Desbordamiento"),
    "dos": ({"NUMERO": "32768"}, "GENERAR TABLA", "Desbordamiento"),
    "tres": ({"TEXTO": "hola", "NUMERO A MOSTRAR": "9"}, "GENERAR DATO",
             "El numero de la posicion"),
    "cuatro": ({"INGRESE UN TEXTO NO MAYOR DE:": "abc"}, "MOSTRAR CARACTER",
               "Llamada a procedimiento o argumento no válidos"),
    "cinco": None,
    "seis": ({"INGRESE UN NUMERO ENTERO": "1"}, "MOSTRAR NUMERO", "SE LLEGO AL LIMITE"),
    "siete": ({"TEXTO 1": "a", "TEXTO 2": "b", "TEXTO 3": "c"}, "COMENZAR", "FIN DEL PROGRAMA"),
    "ocho": ({"INGRESE UN NUMERO ENTERO": "97"}, "VERIFICAR", "si es primo"),
    LAUNCHER: None,
}

REQUEST = re.compile(r"^\[\s*[\d.]+\]\s+-> (\w+)@(\d+)\.(\w+)\((.*)\)\s*$")


def pump(seconds=0.05):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


def wait_for(predicate, what, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            value = predicate()
        except GLib.GError:
            value = None  # an object went away while it was read: look again
        if value:
            return value
        pump()
    raise AssertionError("no llegó: " + what)


def descendants(node):
    if node is None:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def programs():
    with open(os.path.join(BINDIR, "..", "programs.tsv"), encoding="utf-8") as tsv:
        return [line.split("\t")[0] for line in tsv if line.strip()] + [LAUNCHER]


class Client:
    """A program on the compositor, its requests to it logged by libwayland."""

    def __init__(self, name):
        self.name = name
        self.log_path = os.path.join(WORKDIR, name + ".wayland")
        env = dict(os.environ, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
        env.pop("DISPLAY", None)  # no X server to fall back to
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen([os.path.join(BINDIR, name)], env=env,
                                            stdout=subprocess.DEVNULL, stderr=log)
        self.app = wait_for(self._find, f"{name} en el bus de accesibilidad", 30)

    def _find(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def requests(self):
        """(interface, id, request, arguments) of every request sent, in order."""
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return [m.groups() for m in map(REQUEST.match, log) if m]

    def other_output(self):
        """What the program wrote on stderr besides the protocol log: Qt's warnings."""
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return [line.rstrip() for line in log if line.strip() and not line.startswith("[")]

    def toplevels(self):
        """Each xdg_toplevel by id, with the last value of each request made on it."""
        found = {}
        for interface, ident, request, args in self.requests():
            if interface == "xdg_surface" and request == "get_toplevel":
                found[re.search(r"xdg_toplevel@(\d+)", args).group(1)] = {}
            elif interface == "xdg_toplevel" and ident in found:
                found[ident][request] = args
        return found

    def window(self):
        top = self.app.getChildAtIndex(0) if self.app.childCount else None
        return top if top is not None and top.name else None

    def one(self, role, name):
        found = [n for n in descendants(self.app) if n.getRoleName() == role and n.name == name]
        assert len(found) == 1, f"{role} {name!r} en {self.name}: {len(found)}"
        return found[0]

    def alert(self):
        for node in descendants(self.app):
            if node.getRoleName() == "alert":
                return node
        return None


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)


def size_of(args):
    return tuple(int(v) for v in args.split(","))


class OnWayland(unittest.TestCase):
    maxDiff = None

    def test_every_window_is_native_named_fixed_and_ends_cleanly(self):
        for name in programs():
            with self.subTest(programa=name):
                self.assertIn(name, MESSAGE, "falta cómo abrir su mensaje (o None)")
                client = Client(name)
                self.addCleanup(client.kill)
                self.check(client, MESSAGE[name])

    def check(self, client, message):
        window = wait_for(client.window, "la ventana")
        caption = window.name
        toplevels = wait_for(lambda: {k: v for k, v in client.toplevels().items()
                                      if "set_title" in v}, "una ventana xdg_toplevel")
        self.assertEqual(len(toplevels), 1, toplevels)
        main_id, main = next(iter(toplevels.items()))
        # The title the compositor shows is the caption, and nothing added to it.
        self.assertEqual(main["set_title"], f'"{caption}"')

        if client.name != LAUNCHER:
            extents = window.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            size = (extents.width, extents.height)
            self.assertEqual(size_of(main["set_min_size"]), size)
            self.assertEqual(size_of(main["set_max_size"]), size)

        if message is not None:
            boxes, button, said = message
            for label, text in boxes.items():
                client.one("text", label).queryEditableText().setTextContents(text)
            press(client.one("push button", button))
            alert = wait_for(client.alert, "el mensaje")
            text = " ".join(n.name for n in descendants(alert) if n.getRoleName() == "label")
            self.assertIn(said, text)
            # The box is a toplevel of its own, over the window.
            boxes_shown = {k: v for k, v in client.toplevels().items() if k != main_id}
            self.assertTrue(any(v.get("set_parent") == f"xdg_toplevel@{main_id}"
                                for v in boxes_shown.values()), boxes_shown)
            press(next(n for n in descendants(alert) if n.getRoleName() == "push button"))
            wait_for(lambda: client.alert() is None, "el mensaje cerrado")

        if client.name == LAUNCHER:
            press(client.one("push button", "Cerrar"))
        else:
            client.process.send_signal(signal.SIGTERM)  # as the session does when it ends
        status = client.process.wait(10)
        self.assertEqual(client.other_output(), [])
        self.assertEqual(status, 0)


def setUpModule():
    wait_for(lambda: pyatspi.Registry.getDesktop(0) is not None, "el registro de accesibilidad", 30)


if __name__ == "__main__":
    unittest.main(verbosity=2)
