#!/usr/bin/env python3
"""Writes the null-pointer sweep's table of exports from the public header.

    make_null_sweep.py tarvoif.h OUTPUT.inc

For every export it emits one entry: the name, the number of pointer
arguments, and a caller that passes a zeroed buffer for each pointer except
the one named (or none, for -2), zero for each number and a zeroed record for
each record passed by value.
"""
import re
import sys


def parameters(text):
    text = text.strip()
    if text in ("", "void"):
        return []
    out = []
    for p in text.split(","):
        p = p.strip()
        m = re.match(r"(.*?)(\w+)$", p)
        kind = m.group(1).strip() if m and "*" not in p[m.start(2):] else p
        out.append(kind or p)
    return out


def main():
    header, output = sys.argv[1], sys.argv[2]
    source = open(header, encoding="utf-8").read()
    source = re.sub(r"/\*.*?\*/", "", source, flags=re.S)
    protos = re.findall(r"[\w\s\*]+?\s*TV_IF_CALL\s+(tv_if_\w+)\s*\(([^)]*)\)\s*;", source)
    lines = ["// Made from the public header by make_null_sweep.py; do not edit."]
    for name, args in protos:
        kinds = parameters(args)
        pointers = 0
        values = []
        for kind in kinds:
            if "*" in kind:
                values.append(f"arena.Pointer<{kind}>({pointers}, nullArg)")
                pointers += 1
            else:
                values.append(f"{kind}{{}}")
        call = ", ".join(values)
        lines.append(
            f'{{"{name}", {pointers}, [](FARPROC f, int nullArg, Arena& arena) {{ '
            f"(void)nullArg; (void)arena; reinterpret_cast<decltype(&{name})>(reinterpret_cast<void*>(f))({call}); }}}},")
    open(output, "w", encoding="utf-8").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
