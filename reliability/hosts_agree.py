#!/usr/bin/env python3
"""The headless host and the web host, as a page drives it, show the same window after every
step of the same script: each control's caption, text, Visible and Enabled, the focus, and the
message boxes each step opens. Read from same_answers' native transcripts.

Where the two drivers differ by design the step or the value is passed over: a lone surrogate
cannot cross the page's JSON (it comes as U+FFFD), and a character of two units is one key on
the page but two on the headless host (two Change events, so possibly two boxes more).
Usage: hosts_agree.py DIR"""
import glob
import json
import re
import sys

SURROGATE = re.compile("[\ud800-\udfff\ufffd]")


def unquote(s):
    units = re.sub(r"\\u([0-9A-F]{4})", lambda m: chr(int(m.group(1), 16)), s[1:-1])
    return units.encode("utf-16-le", "surrogatepass").decode("utf-16-le", "surrogatepass")


def headless(path):
    """The window after the start and after every step: (controls, focus, boxes opened)."""
    states, controls, focus, opened = [], {}, "", 0
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line == "start" or line.startswith("step "):
                if line != "start":
                    states.append(({k: dict(v) for k, v in controls.items()}, focus, opened))
                opened = 0
                continue
            line = line.strip()
            if line.startswith("focus"):
                focus = line[len("focus "):]
            elif line.startswith("box "):
                opened += 1
            elif not line.startswith("now ") and " interval=" not in line:
                name, rest = line.split(" ", 1)
                c = {"visible": " visible=1" in " " + rest, "enabled": " enabled=1" in rest}
                m = re.search(r' caption=(".*?")(?= text=|$)', rest)
                if m:
                    c["caption"] = unquote(m.group(1))
                m = re.search(r' text=(".*?") max_length=', rest)
                if m:
                    c["text"] = unquote(m.group(1)).replace("\r\n", "\n")
                controls[name] = c
    states.append(({k: dict(v) for k, v in controls.items()}, focus, opened))
    return states


def web(path):
    states, controls, focus, opened = [], {}, "", 0
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("step ") or line.startswith("reload"):
                states.append(({k: dict(v) for k, v in controls.items()}, focus, opened))
                opened = 0
                if line.startswith("reload"):
                    return states
                continue
            if line.startswith("journal"):
                continue
            m = json.loads(line)
            if m["type"] == "form":
                for c in m["controls"]:
                    d = controls.setdefault(c["name"], {})
                    d["visible"], d["enabled"] = c["visible"], c["enabled"]
                    for k in ("caption", "text"):
                        if k in c:
                            d[k] = c[k]
                focus = m["focus"] or ""
            elif m["type"] == "update":
                for ch in m["changes"]:
                    if ch["op"] == "focus":
                        focus = ch["control"] or ""
                    elif ch["op"] in ("visible", "enabled", "caption", "text"):
                        controls.setdefault(ch["control"], {})[ch["op"]] = ch["value"]
            elif m["type"] == "box":
                opened += 1
    return states


def typed_surrogates(script):
    """Per action, whether it types or pastes a unit of a surrogate."""
    out = []
    with open(script, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if not words or words[0] in ("program", "under"):
                continue
            text = words[-1] if words[0] in ("type", "paste") and len(words) > 1 else ""
            units = [int(text[i:i + 4], 16) for i in range(0, len(text), 4)] if text != "-" else []
            out.append(any(0xD800 <= u <= 0xDFFF for u in units))
    return out


def main(folder):
    steps = differences = 0
    for script in sorted(glob.glob(folder + "/*.script")):
        h = headless(script + ".same_answers_replay.native")
        w = web(script + ".web_answers_replay.native")
        surrogates = [False] + typed_surrogates(script)
        if len(h) != len(w):
            print(f"{script}: {len(h)} states on the headless host, {len(w)} on the web host")
            differences += 1
            continue
        for i, ((hc, hf, hb), (wc, wf, wb)) in enumerate(zip(h, w)):
            steps += 1
            found = []
            if hf != wf:
                found.append(("focus", hf, wf))
            if hb != wb and not surrogates[i]:
                found.append(("boxes opened", hb, wb))
            for name, values in hc.items():
                for key, value in values.items():
                    other = wc.get(name, {}).get(key)
                    if key == "caption" and isinstance(other, str):
                        other = other.replace("\u240d", "\r").replace("\u240a", "\n")
                    if any(isinstance(v, str) and SURROGATE.search(v) for v in (value, other)):
                        continue
                    if value != other:
                        found.append((f"{name} {key}", value, other))
            if found:
                differences += 1
                print(f"{script.split('/')[-1]} after step {i}: headless / web")
                for what, a, b in found[:5]:
                    print(f"  {what}: {a!r} / {b!r}")
                break
    print(f"{steps} windows compared, {differences} runs differ")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
