"""Converts the subscriber agreements to what the library's "CPS" resources
hold: the system code page of Korean Windows (CP949), CR LF line ends, no
terminator.

usage: make_agreements.py SOURCE_FOLDER OUTPUT_FOLDER
"""
import os
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name in ("subscriber_ko.txt", "subscriber_en.txt"):
        with open(os.path.join(source, name), encoding="utf-8") as f:
            text = f.read().rstrip("\n")
        data = text.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp949")
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
