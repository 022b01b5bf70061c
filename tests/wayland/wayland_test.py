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

from bus import LAUNCHER, alert_of, application, descendants, press, wait_for, wait_for_registry
from bus import programs as programs_of

BINDIR = sys.argv.pop(1)
WORKDIR = sys.argv.pop(1)

# How each program is brought to show a message box: boxes filled (by the label that names
# them), a button pressed, and what the box says. None, or no entry, where the program shows
# none or nobody has said how: its window is checked all the same.
MESSAGE = {
    "uno": ({"INGRESO DE NUMERO": "40000"}, "GUARDAR NUMERO", "Desbordamiento"),
    "dos": ({"NUMERO": "32768"}, "GENERAR TABLA", "Desbordamiento"),
    "tres": ({"TEXTO": "hola", "NUMERO A MOSTRAR": "9"}, "GENERAR DATO",
             "El numero de la posicion"),
    "cuatro": ({"INGRESE UN TEXTO NO MAYOR DE: caracteres": "abc"}, "MOSTRAR CARACTER",
               "Llamada a procedimiento o argumento no válidos"),
    "cinco": None,
    "seis": ({"INGRESE UN NUMERO ENTERO": "1"}, "MOSTRAR NUMERO", "SE LLEGO AL LIMITE"),
    "siete": ({"TEXTO 1": "a", "TEXTO 2": "b", "TEXTO 3": "c"}, "COMENZAR", "FIN DEL PROGRAMA"),
    "ocho": ({"INGRESE UN NUMERO ENTERO": "97"}, "VERIFICAR", "si es primo"),
    LAUNCHER: None,
}

# Seconds each step of a window on the compositor may take.
STEP = 20.0

REQUEST = re.compile(r"^\[\s*[\d.]+\]\s+-> (\w+)@(\d+)\.(\w+)\((.*)\)\s*$")
FRAME = re.compile(r"-> wl_surface@(\d+)\.frame\(new id wl_callback@(\d+)\)")
FRAME_DONE = re.compile(r"\] wl_callback@(\d+)\.done\(")
SURFACE_GONE = re.compile(r"-> wl_surface@(\d+)\.destroy\(\)")


def programs():
    return programs_of(BINDIR)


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
        return application(self.process)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def requests(self):
        """(interface, id, request, arguments) of every request sent, in order."""
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return [m.groups() for m in map(REQUEST.match, log) if m]

    def frames_pending(self):
        """Frame callbacks asked for on a live surface and not yet answered."""
        pending = {}
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            for line in log:
                if m := FRAME.search(line):
                    pending[m.group(2)] = m.group(1)
                elif m := FRAME_DONE.search(line):
                    pending.pop(m.group(1), None)
                elif m := SURFACE_GONE.search(line):
                    pending = {k: v for k, v in pending.items() if v != m.group(1)}
        return pending

    def settle(self):
        """Waits until the compositor has answered every frame the program drew.

        Qt 6.4's Wayland plugin frees a frame callback on its event thread without the lock
        its window's teardown takes, so a window hidden or destroyed while the compositor's
        answer is being handled can abort the process (fixed in later Qt). The test ends
        windows at rest, so that it checks their ending and not that race."""
        wait_for(lambda: not self.frames_pending(), "los cuadros respondidos", STEP)
        time.sleep(0.1)  # the answer is logged before Qt's handler for it runs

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
        return alert_of(self.app)


def size_of(args):
    return tuple(int(v) for v in args.split(","))


class OnWayland(unittest.TestCase):
    maxDiff = None

    def test_every_window_is_native_named_fixed_and_ends_cleanly(self):
        for name in programs():
            with self.subTest(programa=name):
                client = Client(name)
                self.addCleanup(client.kill)
                self.check(client, MESSAGE.get(name))

    def check(self, client, message):
        window = wait_for(client.window, "la ventana", STEP)
        caption = window.name
        toplevels = wait_for(lambda: {k: v for k, v in client.toplevels().items()
                                      if "set_title" in v}, "una ventana xdg_toplevel", STEP)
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
            alert = wait_for(client.alert, "el mensaje", STEP)
            text = " ".join(n.name for n in descendants(alert) if n.getRoleName() == "label")
            self.assertIn(said, text)
            # The box is a toplevel of its own, over the window.
            boxes_shown = {k: v for k, v in client.toplevels().items() if k != main_id}
            self.assertTrue(any(v.get("set_parent") == f"xdg_toplevel@{main_id}"
                                for v in boxes_shown.values()), boxes_shown)
            client.settle()
            press(next(n for n in descendants(alert) if n.getRoleName() == "push button"))
            wait_for(lambda: client.alert() is None, "el mensaje cerrado", STEP)

        client.settle()
        if client.name == LAUNCHER:
            press(client.one("push button", "Cerrar"))
        else:
            client.process.send_signal(signal.SIGTERM)  # as the session does when it ends
        status = client.process.wait(10)
        self.assertEqual(client.other_output(), [])
        self.assertEqual(status, 0)


def setUpModule():
    wait_for_registry()


if __name__ == "__main__":
    unittest.main(verbosity=2)
