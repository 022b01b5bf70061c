"""Listens to Orca while a user works the programs by keyboard alone."""

import os
import re
import subprocess
import sys
import threading
import time
import tty
import unittest

BINDIR = sys.argv.pop(1)
WORKDIR = sys.argv.pop(1)
# Generous: a loaded machine can take seconds to start a program or to hand on an event.
WAIT = 30.0

# An utterance may run over several lines of the log (a message box's title and text): it ends
# at the line that closes its quote.
SAID = re.compile(r"SPEECH OUTPUT: '(.*)$")
SAID_END = re.compile(r"^(.*)'\s*(voice=\w+)?\s*(\{.*\})?\s*$", re.S)


class Speech:
    """Every utterance of Orca, as it says it, from its debug log written to a terminal (a file
    opened on a terminal is line-buffered, so nothing waits in Orca's buffer)."""

    def __init__(self):
        master, self._slave = os.openpty()
        tty.setraw(self._slave)
        self.path = os.ttyname(self._slave)
        self._said = []
        self._open = None  # an utterance whose quote has not closed yet
        self._changed = threading.Condition()
        threading.Thread(target=self._read, args=(master,), daemon=True).start()

    def _read(self, fd):
        pending = b""
        while True:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return
            if not data:
                return
            *lines, pending = (pending + data).split(b"\n")
            for line in lines:
                self._take(line.decode("utf-8", "replace").rstrip("\r"))

    def _take(self, line):
        if self._open is None:
            match = SAID.search(line)
            if match is None:
                return
            self._open = match.group(1)
        else:
            self._open += "\n" + line
        end = SAID_END.match(self._open)
        if end is None:
            return
        self._open = None
        with self._changed:
            self._said.append(" ".join(end.group(1).split()))
            self._changed.notify_all()

    def mark(self):
        with self._changed:
            return len(self._said)

    def since(self, mark):
        with self._changed:
            return list(self._said[mark:])

    def wait(self, predicate, what, mark, timeout=WAIT):
        """The first utterance after mark that predicate accepts."""
        end = time.monotonic() + timeout
        with self._changed:
            seen = mark
            while True:
                for text in self._said[seen:]:
                    if predicate(text):
                        return text
                seen = len(self._said)
                left = end - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"Orca no dijo {what}; dijo: {self._said[mark:]}")
                self._changed.wait(left)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "80", *names], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "80", text], check=True)


class ScreenReader:
    def __init__(self):
        self.speech = Speech()
        self.log = open(os.path.join(WORKDIR, "orca.out"), "w")
        mark = self.speech.mark()
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "launch.py"),
             self.speech.path], stdout=self.log, stderr=subprocess.STDOUT)
        self.speech.wait(lambda t: t == "Lector de pantalla activado.", "que se activaba", mark,
                         60)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


class WindowManager:
    def __init__(self):
        self.log = open(os.path.join(WORKDIR, "wm.log"), "w")
        self.process = subprocess.Popen(["metacity", "--replace"], stdout=self.log,
                                        stderr=subprocess.STDOUT)

    def close(self):
        self.process.terminate()
        self.process.wait(10)
        self.log.close()


READER = None
WM = None


def setUpModule():
    global READER, WM
    WM = WindowManager()
    READER = ScreenReader()


def tearDownModule():
    READER.close()
    WM.close()


class Program:
    """A program under the reader: what it says from start, and the keys the user presses."""

    def __init__(self, name):
        self.speech = READER.speech
        self.started = self.speech.mark()
        self.process = subprocess.Popen([os.path.join(BINDIR, name)], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def close(self):
        self.process.terminate()
        self.process.wait(10)
        # What was heard, for whoever reads the log of a run.
        print(f"\nOrca dijo: {self.speech.since(self.started)}", file=sys.stderr)

    def expect(self, mark, *utterances):
        """Orca says, after mark, utterances beginning with these, in this order."""
        found = []

        def heard(text):
            if text.startswith(utterances[len(found)]):
                found.append(text)
            return len(found) == len(utterances)

        return self.speech.wait(heard, " y luego ".join(map(repr, utterances)), mark)

    def press(self, key, *utterances):
        mark = self.speech.mark()
        keys(key)
        return self.expect(mark, *utterances)

    def type(self, text):
        mark = self.speech.mark()
        type_text(text)
        # Orca echoes each key: once the last is echoed, the box holds the text.
        self.expect(mark, *text)


BOX = " texto"
BUTTON = " botón de pulsación"
# What a program tells of results written away from the focus.
NOTICE = "notificación "


class Dos(unittest.TestCase):
    def test_tab_reads_the_box_and_buttons_and_the_focus_follows_the_table(self):
        p = Program("dos")
        self.addCleanup(p.close)
        p.expect(p.started, "Label17()", "NUMERO" + BOX)
        p.press("Tab", "GENERAR TABLA" + BUTTON)
        p.press("Tab", "NUMERO" + BOX)  # REGENERAR NUMERO is disabled: passed over
        p.type("7")
        p.press("Tab", "GENERAR TABLA" + BUTTON)
        # The focus moves on to the only control left enabled; the table, written away from it,
        # is told row by row as a sighted user reads it, once.
        table = p.press("space", "REGENERAR NUMERO" + BUTTON, NOTICE)
        self.assertEqual(table.rstrip("."),
                         NOTICE + ". ".join(f"7 X {i} {7 * i}" for i in range(1, 11)))
        p.press("space", "NUMERO" + BOX)

    def test_a_run_time_error_is_read_with_both_its_lines(self):
        # The box's text is two lines: Orca logs it as one utterance over two lines of its log.
        p = Program("dos")
        self.addCleanup(p.close)
        p.expect(p.started, "Label17()", "NUMERO" + BOX)
        p.type("32768")
        p.press("Tab", "GENERAR TABLA" + BUTTON)
        p.press("space", "alerta dos", "Error 6 en tiempo de ejecución: Desbordamiento",
                "Aceptar" + BUTTON)
        p.press("Return", "GENERAR TABLA" + BUTTON)


class Cuatro(unittest.TestCase):
    def test_the_text_box_is_read_with_its_whole_sentence_and_the_number_as_it_changes(self):
        p = Program("cuatro")
        self.addCleanup(p.close)
        p.expect(p.started, "Ejercicio 4", "VALOR NUMERICO" + BOX)
        mark = p.speech.mark()
        p.type("12")
        p.expect(mark, NOTICE + "INGRESE UN TEXTO NO MAYOR DE: 24 caracteres")
        p.press("Tab", "INGRESE UN TEXTO NO MAYOR DE: 24 caracteres" + BOX)
        # Back in the value box, a digit more: the new value is heard in the box.
        p.press("shift+Tab", "VALOR NUMERICO" + BOX)
        p.type("5")
        p.press("Tab", "INGRESE UN TEXTO NO MAYOR DE: 250 caracteres" + BOX)


class Seis(unittest.TestCase):
    def test_the_last_number_is_told_before_the_box_that_ends_the_count(self):
        p = Program("seis")
        self.addCleanup(p.close)
        p.expect(p.started, "Form1", "INGRESE UN NUMERO ENTERO" + BOX)
        p.type("1")
        p.press("Tab", "MOSTRAR NUMERO" + BUTTON)
        p.press("space", NOTICE + "VALORES NUMERICO PARES 2", "alerta seis", "SE LLEGO AL LIMITE",
                "Aceptar" + BUTTON)
        p.press("Return", "MOSTRAR NUMERO" + BUTTON)


class Siete(unittest.TestCase):
    def test_the_last_characters_are_told_before_the_box_that_ends_the_spelling(self):
        p = Program("siete")
        self.addCleanup(p.close)
        p.expect(p.started, "Ejercicio 7", "TEXTO 1" + BOX)
        for text, next_box in (("a", "TEXTO 2" + BOX), ("b", "TEXTO 3" + BOX),
                               ("c", "COMENZAR" + BUTTON)):
            p.type(text)
            p.press("Tab", next_box)
        p.press("space", NOTICE + "A B C", "alerta siete", "FIN DEL PROGRAMA", "Aceptar" + BUTTON)
        p.press("Return", "COMENZAR" + BUTTON)


class Tres(unittest.TestCase):
    def test_after_generar_dato_the_focus_is_read_in_the_emptied_box(self):
        p = Program("tres")
        self.addCleanup(p.close)
        p.expect(p.started, "Ejercicio 3", "TEXTO" + BOX)
        p.type("hola")
        p.press("Tab", "NUMERO A MOSTRAR" + BOX)
        p.type("2")
        p.press("Tab", "GENERAR DATO" + BUTTON)
        p.press("space", "NUMERO A MOSTRAR" + BOX)
        p.press("Tab", "GENERAR DATO" + BUTTON)
        p.press("Tab", "TEXTO" + BOX)


class Ocho(unittest.TestCase):
    def test_the_verdict_is_read_whole_and_the_focus_goes_back_to_the_box(self):
        p = Program("ocho")
        self.addCleanup(p.close)
        p.expect(p.started, "Ejercicio 8", "INGRESE UN NUMERO ENTERO" + BOX)
        p.type("97")
        p.press("Tab", "VERIFICAR" + BUTTON)
        p.press("space", "alerta ocho", "si es primo", "Aceptar" + BUTTON)
        p.press("Return", "INGRESE UN NUMERO ENTERO" + BOX)


if __name__ == "__main__":
    unittest.main(verbosity=2)
