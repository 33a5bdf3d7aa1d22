#!/usr/bin/env python3
"""Writes the units of the reminders benchmark: make_remind_acts.py FOLDER UNITS ACTS ENTRIES
PEOPLE.

UNITS folders "ПЧ-<n>" of ACTS acts of ENTRIES entries each, every entry not eliminated with
a deadline from 10 days before 12.03.2008 to 5 after (most of them overdue or due), its
responsible person one of PEOPLE names of its unit ("Мастер <k> ПЧ-<n>"); and FOLDER/people.csv
with each person's address, for `dorvant-cli people import`."""
import os
import random
import struct
import sys


def text(s):
    b = s.encode("cp1251")
    return struct.pack("<HB", len(b) + 1, len(b)) + b


def act(rng, day, entries, names):
    today = 39519  # 12.03.2008
    out = bytearray()
    for field in ["%02d.03.2008" % day, "3", "Луговая", "Иванов И.И.", "Петров П.П.", "ПЧ",
                  "Смирнов А.А.", "ПДБ", "Орлов В.В.", "ПЧЗ"]:
        out += text(field)
    out += struct.pack("<i", entries - 1)
    for i in range(entries):
        out += text("Стр.%d" % rng.randint(1, 60))
        out += struct.pack("<B", 0)
        out += text(rng.choice(["Убрать посторонние предметы.", "Заменить изолирующую прокладку."]))
        out += struct.pack("<d", today - 10 + rng.randint(0, 15))
        out += struct.pack("<B", 5)
        out += text(rng.choice(names))
        out += struct.pack("<d", 0)
        out += text(rng.choice(["Луговая", "Сосновка"]))
        out += text("3")
    return bytes(out)


def main():
    folder, units, acts, entries, people = sys.argv[1], *map(int, sys.argv[2:6])
    rng = random.Random(1)
    rows = []
    for u in range(1, units + 1):
        unit = "ПЧ-%d" % u
        names = ["Мастер %d %s" % (k, unit) for k in range(1, people // units + 1)]
        rows += ["%s;master%d.pch%d@example.ru;%s" % (n, k + 1, u, unit) for k, n in enumerate(names)]
        os.makedirs(os.path.join(folder, unit), exist_ok=True)
        for n in range(acts):
            with open(os.path.join(folder, unit, "ПД-3 %05d.cod" % n), "wb") as f:
                f.write(act(rng, 1 + n % 10, entries, names))
    with open(os.path.join(folder, "people.csv"), "w", encoding="utf-8") as f:
        f.write("Имя;Адрес;Подразделение\n" + "\n".join(rows) + "\n")


main()
