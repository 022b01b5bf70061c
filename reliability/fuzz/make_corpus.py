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
# unicode: raw bytes, read as UTF-8 and as 16-bit units: well-formed, cut short, overlong,
# surrogates encoded, past U+10FFFF, lone surrogate units.
write("unicode", [s.encode("utf-8", "surrogatepass") for s in UPPER] +
      [b"\xC0\x80", b"\xE0\x80\x80", b"\xED\xA0\x80", b"\xF0\x9D\x84", b"\xF4\x90\x80\x80",
       b"\xFE\xFF", b"a\xE2\x82x", b"\x00\xD8a\x00", b"\x00\xDC\x00\xD8"])

# The web server's front door. http_head: two bytes that seed where the stream is cut, then what
# a client sends.
BROWSER = (b"GET /seis HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nConnection: keep-alive\r\n"
           b"User-Agent: Mozilla/5.0 (X11; Linux x86_64) Chrome/120.0 Safari/537.36\r\n"
           b"Accept: text/html,application/xhtml+xml;q=0.9,*/*;q=0.8\r\n"
           b"Accept-Encoding: gzip, deflate, br\r\nAccept-Language: es-ES,es;q=0.9\r\n"
           b"Cookie: ejercicios=0123456789abcdef0123456789abcdef\r\n\r\n")
UPGRADE = (b"GET /ws/seis?resume=n0.0123456789abcdef0123456789abcdef HTTP/1.1\r\n"
           b"Host: 127.0.0.1:8080\r\nConnection: Upgrade\r\nPragma: no-cache\r\n"
           b"Upgrade: websocket\r\nOrigin: http://127.0.0.1:8080\r\nSec-WebSocket-Version: 13\r\n"
           b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
           b"Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n\r\n")
HEADS = [BROWSER, UPGRADE,
         b"HEAD / HTTP/1.1\r\nHost: x\r\n\r\nGET /static/page.js HTTP/1.1\r\nHost: x\r\n\r\n",
         b"GET /favicon.ico HTTP/1.0\n\n",
         b"OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n",
         b"GET / HTTP/1.1\r\nHost: x\r\n Folded: y\r\n\r\n",
         b"GET /a\x00b HTTP/1.1\r\nX: a\rb\r\n\r\n",
         b"GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello",
         b"GET /?q=%0d%0a HTTP/1.1\r\nX-Empty:\r\nX-Tabs:\t a\tb \t\r\n\r\n",
         b"\r\nGET / HTTP/1.1\r\n\r\n",
         b"GET / HTTP/1.1\r\nX: " + b"a" * 300 + b"\r\n\n"]
write("http_head", [bytes([i, 7 * i]) + h for i, h in enumerate(HEADS)])

# http_response: strings as libFuzzer's FuzzedDataProvider reads them (each up to a backslash
# and another character), the rest the body; the status and flags come from the end.
write("http_response", [
    b"text/html; charset=utf-8\\xCache-Control\\xno-store\\xX-Frame-Options\\xDENY\\x<p>hola"
    b"\x00\x00\x01\x2c",
    b"text/plain\r\nSet-Cookie: a=b\\xLocation\\x/\r\n\r\n<script>\\xBad Name\\xv\\x\x03\x01\x93",
    b"\\xAllow\\xGET, HEAD\\x\x00\x05\x01\x95",
])

