#!/usr/bin/env python3
"""Writes the seed corpus. Text inputs begin with a mode byte: 'T' (even) reads the rest one
character a byte, 'U' (odd) reads it as 16-bit units, little-endian."""
import hashlib
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def ascii_text(s):
    return b"T" + s.encode("latin-1")


def units(s):
    return b"U" + s.encode("utf-16-le", "surrogatepass")


def double(x):
    return struct.pack("<d", x)


NUMBERS = ["7", "  7  ", "+", "-", ".", "1e", "1e-400", "1e308", "1e309", "-1e309", "nan",
           "inf", "0x10", "2.5", "3.5", "-0.6", "-1.5", "0.4", "32767", "32768", "-32768",
           "-32769", "32767.5", "-32768.5", "12abc", "1.", ".5", "1e+", "1e-", "1E+15",
           "4.94065645841247E-324", "2.2250738585072E-308", "1.79769313486232E+308",
           "99999999999999999999999", "0.000000000000000000001", "1073741824", "\t-3\t",
           "- 1", "1 2", "1,5", "١٢", "1\r\n"]
UNIT_TEXTS = ["\u0661\u0662\u0663", "\ud83d\ude00", "\ud800", "\udc00x", "\u05e9\u05dc\u05d5\u05dd",
              "7\u0000", "\u00007", "\u202e12", "\uff11"]
DOUBLES = [0.0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, 0.49999999999999994, 32766.5, 32767.5,
           -32768.5, -32767.5, 2147483646.5, 2147483647.5, -2147483648.5, 1e15, 1e16,
           123456789012345678.0, 0.1, 1 / 3, 1e308, sys.float_info.max, sys.float_info.min,
           5e-324, math.inf, -math.inf, math.nan, 1e-5, 1e-4, 99999999999999.9]
UPPER = ["hola", "PERRO fep", "ñandú", "straße", "\ufb00", "\u01c5\u01c6", "αβγ", "ıi",
         "\ud801\udc28", "\ud800", "\udfff", "\ud83d\ude00 abc", "\u0000\u001f\u007f"]


def write(target, inputs):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for data in inputs:
        name = hashlib.sha1(data).hexdigest()[:16]
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def text_seeds():
    out = []
    for s in NUMBERS:
        try:
            out.append(ascii_text(s))
        except UnicodeEncodeError:
            out.append(units(s))
    out += [units(s) for s in UNIT_TEXTS + NUMBERS[:8]]
    return out


write("leading_number", text_seeds())
write("parse_number", text_seeds())
write("parse_int16", text_seeds())
write("round", [double(x) for x in DOUBLES])
write("number_to_text", [double(x) for x in DOUBLES])
write("char_at", [struct.pack("<h", p) + t for p in (-1, 0, 1, 4, 5, 32767, -32768)
                  for t in (ascii_text("hola"), units("\ud83d\ude00\r\n"))])
write("to_upper", [ascii_text(s) if all(ord(c) < 256 for c in s) else units(s) for s in UPPER])
