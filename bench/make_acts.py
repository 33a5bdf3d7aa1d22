#!/usr/bin/env python3
"""Writes an acts folder for the benchmarks: make_acts.py FOLDER ACTS ENTRIES [SEED] [OPEN].

Random acts of a unit with a whole commission (catalogue phrases and free texts, three
stations, deadlines around 12.03.2008, some eliminated, one act in ten worked out whole, one
in eight in "Отработанные"), written in the act file format without the program. OPEN is the
share of entries not eliminated in acts that are not worked out (0.7 unless given)."""
import os
import random
import struct
import sys


def text(s):
    b = s.encode("cp1251") if isinstance(s, str) else s
    return struct.pack("<HB", len(b) + 1, len(b)) + b


def act(rng, entries, worked_out, open_share):
    today = 39519  # 12.03.2008
    out = bytearray()
    day = rng.randint(1, 28)
    # A whole commission (chairman and two members with their posts), so that every act can
    # be made into a document.
    for field in ["%02d.02.2008" % day, "3", "Луговая", "Иванов И.И.", "Петров П.П.", "ПЧ",
                  "Смирнов А.А.", "ПДБ", "Орлов В.В.", "ПЧЗ"]:
        out += text(field)
    out += struct.pack("<i", entries - 1)
    stations = ["Луговая", "Перегон Луговая - Сосновка", "Сосновка"]
    for i in range(entries):
        code = rng.choice([0, 3, 17, 40, 85, 100])
        out += text("Стр.%d" % rng.randint(1, 60))
        out += struct.pack("<B", code)
        if code == 0 or 82 <= code <= 93:
            out += text(rng.choice(["Убрать посторонние предметы.", "1530."]))
        out += struct.pack("<d", 0 if rng.random() < 0.1 else today - 10 + rng.randint(0, 20))
        resp = rng.randint(0, 6)
        out += struct.pack("<B", resp)
        if resp >= 5:
            out += text(rng.choice(["Сидоров С.С.", "Кузнецов К.К."]))
        done = worked_out or rng.random() >= open_share
        out += struct.pack("<d", today - rng.randint(0, 15) if done else 0)
        out += text(stations[i * 3 // entries])
        out += text("3")
    return bytes(out)


def main():
    folder, acts, entries = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    open_share = float(sys.argv[5]) if len(sys.argv) > 5 else 0.7
    archive = os.path.join(folder, "Отработанные")
    os.makedirs(archive, exist_ok=True)
    for n in range(acts):
        archived = rng.random() < 0.125
        where = archive if archived else folder
        with open(os.path.join(where, "ПД-3 %05d.cod" % n), "wb") as f:
            f.write(act(rng, entries, archived or rng.random() < 0.1, open_share))


main()
