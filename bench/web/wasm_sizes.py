#!/usr/bin/env python3
"""Whose code the browser download is: the wasm's function bodies, by name.

Usage: python3 bench/web/wasm_sizes.py [REGEX] [TOP]   (after scripts/build-web.sh)
Reads build/web-cmake/app/beeline.wasm and the symbol map the link writes beside it
(beeline.js.symbols), and prints the raw size of the functions whose names match REGEX
(all of them without one), that code gzipped on its own, and the TOP largest of them.
"""
import collections
import gzip
import pathlib
import re
import sys

APP = pathlib.Path(__file__).resolve().parents[2] / 'build/web-cmake/app'


def leb(b, p):
    value = shift = 0
    while True:
        x = b[p]
        p += 1
        value |= (x & 0x7F) << shift
        shift += 7
        if x < 0x80:
            return value, p


def skip_limits(b, p):
    flags, p = leb(b, p)
    _, p = leb(b, p)
    return leb(b, p)[1] if flags & 1 else p


def bodies(wasm):
    """(function index, body bytes) of every defined function; imported ones come first."""
    p, imported, out = 8, 0, []
    while p < len(wasm):
        section = wasm[p]
        size, p = leb(wasm, p + 1)
        end = p + size
        if section == 2:  # imports: count the functions among them
            n, q = leb(wasm, p)
            for _ in range(n):
                for _ in range(2):  # module and field names
                    length, q = leb(wasm, q)
                    q += length
                kind = wasm[q]
                q += 1
                if kind == 0:
                    _, q = leb(wasm, q)
                    imported += 1
                elif kind == 1:
                    q = skip_limits(wasm, q + 1)
                elif kind == 2:
                    q = skip_limits(wasm, q)
                else:
                    q += 2
        elif section == 10:  # code
            n, q = leb(wasm, p)
            for i in range(n):
                length, q = leb(wasm, q)
                out.append((imported + i, wasm[q:q + length]))
                q += length
        p = end
    return out


def main():
    pattern = re.compile(sys.argv[1] if len(sys.argv) > 1 else '')
    top = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    wasm = (APP / 'beeline.wasm').read_bytes()
    names = {}
    for line in (APP / 'beeline.js.symbols').read_text().splitlines():
        index, _, name = line.partition(':')
        # The map escapes the characters a wasm name may not hold as \XX.
        names[int(index)] = re.sub(r'\\([0-9a-f]{2})', lambda m: chr(int(m.group(1), 16)), name)
    matched, per = bytearray(), collections.Counter()
    total = 0
    for index, body in bodies(wasm):
        total += len(body)
        name = names.get(index, f'#{index}')
        if pattern.search(name):
            matched += body
            per[name] += len(body)
    print(f'{len(per)} functions, {len(matched)} B of {total} B of code; on its own {len(gzip.compress(bytes(matched), 9))} B gzip -9')
    for name, size in per.most_common(top):
        print(f'{size:8d}  {name[:120]}')


if __name__ == '__main__':
    main()
