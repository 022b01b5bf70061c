"""Reads and drives the programs through AT-SPI, the way a screen reader does."""

import os
import subprocess
import sys
import unittest

import pyatspi

from bus import LAUNCHER, alert_of, application, descendants, press, wait_for, wait_for_registry
from bus import programs as programs_of

BINDIR = sys.argv.pop(1)


def states(node):
    state = node.getState()
    return {name for name, s in (("enabled", pyatspi.STATE_ENABLED),
                                 ("showing", pyatspi.STATE_SHOWING),
                                 ("focused", pyatspi.STATE_FOCUSED)) if state.contains(s)}


class Program:
    def __init__(self, name):
        self.name = name
        self.process = subprocess.Popen([os.path.join(BINDIR, name)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.app = wait_for(self._find, "la aplicación " + name + " en el bus", 30)

    def _find(self):
        return application(self.process, self.name)

    def close(self):
        self.process.terminate()
        self.process.wait(5)

    def all(self, role=None):
        return [n for n in descendants(self.app) if role is None or n.getRoleName() == role]

    def one(self, role, name):
        found = [n for n in self.all(role) if n.name == name]
        assert len(found) == 1, f"{role} {name!r}: {[n.name for n in self.all(role)]}"
        return found[0]

    def window(self):
        return self.app.getChildAtIndex(0)

    def type_into(self, box, text):
        box.queryEditableText().setTextContents(text)

    def alert(self):
        return alert_of(self.app)

    @staticmethod
    def text_of(node):
        """What a screen reader reads of a box: its labels' texts."""
        return " ".join(n.name for n in descendants(node) if n.getRoleName() == "label" and n.name)


WINDOW_ROLES = {"frame", "dialog", "window"}


def programs():
    return programs_of(BINDIR)


class EveryWindow(unittest.TestCase):
    def test_no_control_stands_in_something_read_as_a_window(self):
        # A reader takes the nearest ancestor with a window's role for the control's window; one
        # below the real window is never the active one, and every focus in it goes unspoken.
        for name in programs():
            with self.subTest(programa=name):
                p = Program(name)
                try:
                    window = wait_for(p.window, "la ventana de " + name)
                    focusable = wait_for(lambda: [n for n in descendants(window)
                                                  if n.getState().contains(pyatspi.STATE_FOCUSABLE)],
                                         "los controles de " + name)
                    for control in focusable:
                        up = control.parent
                        while up is not None and up != window:
                            self.assertNotIn(up.getRoleName(), WINDOW_ROLES,
                                             f"{control.name!r} está dentro de {up.name!r}")
                            up = up.parent
                        self.assertIsNotNone(up, f"{control.name!r} fuera de la ventana")
                finally:
                    p.close()


    def test_fixed_windows_offer_no_maximise(self):
        # What the window manager is told (Motif hints: which functions and buttons to offer).
        maximise_function, maximise_button, close_function = 0x10, 0x40, 0x20
        for name in programs():
            if name == LAUNCHER:
                continue  # the launcher's window can be resized
            with self.subTest(programa=name):
                p = Program(name)
                try:
                    wait_for(p.window, "la ventana de " + name)
                    hints = wait_for(lambda: motif_hints(p.process.pid), "las pistas de ventana")
                    for flags, functions, decorations in hints:
                        self.assertTrue(flags & 0x3, hints)  # both fields are given
                        self.assertFalse(functions & maximise_function, hints)
                        self.assertFalse(decorations & maximise_button, hints)
                        self.assertTrue(functions & close_function, hints)
                finally:
                    p.close()


    def test_every_window_shows_its_own_icon(self):
        # What a dock or Alt+Tab shows: the window's _NET_WM_ICON, the program's own icon (its
        # colour, as its icon file has it) in the small sizes at least.
        for name in programs():
            with self.subTest(programa=name):
                with open(os.path.join(BINDIR, "..", "icons", name, "icon.svg"),
                          encoding="utf-8") as svg:
                    colour = int(svg.read().split('fill="#', 1)[1][:6], 16)
                p = Program(name)
                try:
                    wait_for(p.window, "la ventana de " + name)
                    icons = wait_for(lambda: window_icons(p.process.pid), "el icono de la ventana")
                    self.assertIn(16, icons, icons)
                    for size, pixel in icons.items():
                        self.assertEqual(pixel, 0xff000000 | colour, f"{name} {size}: {pixel:#x}")
                finally:
                    p.close()


def window_icons(pid):
    """Of the process's window that has _NET_WM_ICON: each size given, with the colour of a
    pixel of the icon's background, clear of its edge, digits and tiles (at 20, 28 of 128)."""
    ids = subprocess.run(["xdotool", "search", "--pid", str(pid)], capture_output=True,
                         text=True).stdout.split()
    for window in ids:
        out = subprocess.run(["xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c",
                              "=$0+\n", "_NET_WM_ICON"], capture_output=True, text=True).stdout
        if "=" not in out or "not found" in out:
            continue
        values = [int(v) for v in out.split("=", 1)[1].split(",")]
        icons, at = {}, 0
        while at + 2 <= len(values):
            width, height = values[at], values[at + 1]
            pixels = values[at + 2:at + 2 + width * height]
            icons[width] = pixels[(height * 28 // 128) * width + width * 20 // 128]
            at += 2 + width * height
        return icons
    return None


def motif_hints(pid):
    """(flags, functions, decorations) of each X window of the process that sets them."""
    ids = subprocess.run(["xdotool", "search", "--pid", str(pid)], capture_output=True,
                         text=True).stdout.split()
    found = []
    for window in ids:
        out = subprocess.run(["xprop", "-id", window, "_MOTIF_WM_HINTS"], capture_output=True,
                             text=True).stdout
        if "=" in out:
            found.append(tuple(int(v, 16) for v in out.split("=")[1].split(",")[:3]))
    return found

def expected_controls(name):
    """The window's title and its boxes and buttons as its form table gives them once it has
    opened: (role, name, shown, enabled), from forms_controls."""
    out = subprocess.run([os.path.join(BINDIR, "forms_controls"), name], capture_output=True,
                         text=True, check=True).stdout
    rows = [line.split("\t") for line in out.splitlines() if line]
    return [(role, label, shown == "1", enabled == "1") for role, label, shown, enabled in rows]


class EveryProgram(unittest.TestCase):
    def test_every_box_and_button_of_the_table_is_read_with_its_name_and_state(self):
        # Of every program of the registry: the title, and each box and button the user can see,
        # with the name a reader speaks (a box by the label that names it) and whether it is
        # enabled; nothing hidden is read as showing.
        for name in [n for n in programs() if n != LAUNCHER]:
            with self.subTest(programa=name):
                table = expected_controls(name)
                title = [label for role, label, _, _ in table if role == "window"][0]
                wanted = sorted((role, label, enabled) for role, label, shown, enabled in table
                                if role != "window" and shown)
                p = Program(name)
                try:
                    window = wait_for(p.window, "la ventana de " + name)
                    self.assertEqual(window.name, title)

                    def read():
                        return sorted((n.getRoleName(), n.name, "enabled" in states(n))
                                      for n in descendants(window)
                                      if n.getRoleName() in ("text", "push button")
                                      and "showing" in states(n))
                    try:
                        wait_for(lambda: read() == wanted, "los controles de " + name)
                    except AssertionError:
                        pass
                    self.assertEqual(read(), wanted)
                finally:
                    p.close()


class Dos(unittest.TestCase):
    def setUp(self):
        self.p = Program("dos")

    def tearDown(self):
        self.p.close()

    def test_controls_read_their_roles_texts_and_states(self):
        p = self.p
        box = p.one("text", "NUMERO")
        wait_for(lambda: "focused" in states(box), "el foco en la caja")
        self.assertIn("enabled", states(box))
        self.assertIn("enabled", states(p.one("push button", "GENERAR TABLA")))
        self.assertNotIn("enabled", states(p.one("push button", "REGENERAR NUMERO")))
        self.assertEqual(p.one("label", "TABLA DE MULTIPLICACION").getRoleName(), "label")
        self.assertEqual(p.window().name, "Label17()")

    def test_the_table_is_read_back_and_caption_changes_are_announced(self):
        p = self.p
        announced = []
        notices = []

        def heard(event):
            announced.append(event.source.name)

        def shown(event):
            # A reader speaks a notification as it is shown: the window's notice of its results.
            if event.detail1 and event.source.getRoleName() == "notification":
                notices.append(event.source.name)

        pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-name")
        pyatspi.Registry.registerEventListener(shown, "object:state-changed:showing")
        try:
            p.type_into(p.one("text", "NUMERO"), "7")
            press(p.one("push button", "GENERAR TABLA"))
            labels = wait_for(lambda: [n.name for n in p.all("label") if n.name == "70"] and
                              [n.name for n in p.all("label")], "la tabla del 7")
            for product in ("7", "14", "35", "63", "70"):
                self.assertIn(product, labels)
            self.assertEqual(labels.count("7"), 10 + 1 + 1)  # number column, multiplier 7, product 7
            wait_for(lambda: "70" in announced, "el aviso del cambio de texto")
            # The whole table, once, row by row as a sighted user reads it.
            wait_for(lambda: notices, "la notificación de la tabla")
            self.assertEqual(notices, [". ".join(f"7 X {i} {7 * i}" for i in range(1, 11))])
        finally:
            pyatspi.Registry.deregisterEventListener(heard, "object:property-change:accessible-name")
            pyatspi.Registry.deregisterEventListener(shown, "object:state-changed:showing")
        box = p.one("text", "NUMERO")
        self.assertNotIn("enabled", states(box))
        regenerar = p.one("push button", "REGENERAR NUMERO")
        wait_for(lambda: "enabled" in states(regenerar), "REGENERAR NUMERO habilitado")
        press(regenerar)
        wait_for(lambda: "70" not in [n.name for n in p.all("label")], "la tabla vacía")
        wait_for(lambda: "focused" in states(p.one("text", "NUMERO")), "el foco de vuelta en la caja")

    def test_a_run_time_error_is_an_alert_that_is_read(self):
        p = self.p
        p.type_into(p.one("text", "NUMERO"), "32768")
        press(p.one("push button", "GENERAR TABLA"))
        alert = wait_for(p.alert, "el aviso de error")
        self.assertIn("Desbordamiento", Program.text_of(alert))
        ok = [n for n in descendants(alert) if n.getRoleName() == "push button"]
        self.assertEqual([n.name for n in ok], ["Aceptar"])
        press(ok[0])
        wait_for(lambda: p.alert() is None, "el aviso cerrado")
        self.assertIn("enabled", states(p.one("push button", "GENERAR TABLA")))


class Cuatro(unittest.TestCase):
    def test_the_text_box_is_named_by_the_sentence_of_its_row_with_its_number(self):
        p = Program("cuatro")
        try:
            texto = p.one("text", "INGRESE UN TEXTO NO MAYOR DE: caracteres")
            valor = p.one("text", "VALOR NUMERICO")
            for typed, named in (("12", "INGRESE UN TEXTO NO MAYOR DE: 24 caracteres"),
                                 ("", "INGRESE UN TEXTO NO MAYOR DE: 0 caracteres")):
                p.type_into(valor, typed)
                wait_for(lambda: texto.name == named, named)
        finally:
            p.close()


class Ocho(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(os.path.join(BINDIR, "ocho")):
            self.skipTest("ocho no está construido")
        self.p = Program("ocho")

    def tearDown(self):
        self.p.close()

    def test_the_verdict_is_an_alert_and_the_box_is_named_by_its_label(self):
        p = self.p
        box = p.one("text", "INGRESE UN NUMERO ENTERO")
        for typed, verdict in (("97", "si es primo"), ("49", "no es primo")):
            p.type_into(box, typed)
            press(p.one("push button", "VERIFICAR"))
            alert = wait_for(p.alert, "el veredicto de " + typed)
            self.assertEqual(Program.text_of(alert), verdict)
            press([n for n in descendants(alert) if n.getRoleName() == "push button"][0])
            wait_for(lambda: p.alert() is None, "el veredicto cerrado")
            wait_for(lambda: "focused" in states(box), "el foco en la caja")
            self.assertEqual(box.queryText().getText(0, -1), "")


class Tres(unittest.TestCase):
    def setUp(self):
        self.p = Program("tres")

    def tearDown(self):
        self.p.close()

    def test_the_box_emptied_and_focused_tells_of_its_focus_first(self):
        # A reader that hears of a box's caret before its focus drops the focus unspoken.
        p = self.p
        p.type_into(p.one("text", "TEXTO"), "hola")
        box = p.one("text", "NUMERO A MOSTRAR")
        p.type_into(box, "2")
        told = []

        def heard(event):
            if event.source == box:
                told.append(str(event.type))

        kinds = ("object:state-changed:focused", "object:text-changed", "object:text-caret-moved")
        pyatspi.Registry.registerEventListener(heard, *kinds)
        try:
            press(p.one("push button", "GENERAR DATO"))
            wait_for(lambda: "focused" in states(box), "el foco en la caja")
            wait_for(lambda: any(t.startswith("object:text-changed") for t in told),
                     "el aviso de la caja vaciada")
        finally:
            pyatspi.Registry.deregisterEventListener(heard, *kinds)
        self.assertEqual(box.queryText().getText(0, -1), "")
        self.assertTrue(told[0].startswith("object:state-changed:focused"), told)
        self.assertEqual(p.one("label", "O").name, "O")


def setUpModule():
    wait_for_registry()


if __name__ == "__main__":
    unittest.main(verbosity=2)
