#!/bin/bash
# Two dispatchers marking one act at the same moment, again and again: every round must
# keep both sides' marks. Usage: bench/mark_pairs.sh DORVANT-CLI [ROUNDS] [ENTRIES]
set -e
cli="$1"; rounds="${2:-200}"; entries="${3:-20000}"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
act="$work/ПД-3 10.03.2024.cod"
python3 - "$entries" >"$work/base.json" <<'PY'
import json, sys
n = int(sys.argv[1])
entry = {"Place": "", "PhraseCode": 5, "Deadline": 45000, "ResponsibleIndex": 1,
         "EliminationDate": 0, "Station": "Луга", "SectionNo": "3"}
header = {k: "" for k in ("ForemanName", "ChairmanName", "ChairmanPost", "Member1Name",
                          "Member1Post", "Member2Name", "Member2Post")}
header.update(InspectionDate="10.03.2024", SectionNo="3", Station="Луга")
print(json.dumps({"header": header,
                  "entries": [dict(entry, Place="Стр.%d" % i) for i in range(n)]}))
PY
"$cli" convert "$work/base.json" "$work/base.cod" >/dev/null
lost=0
for round in $(seq 1 "$rounds"); do
    cp "$work/base.cod" "$act"
    a=$((RANDOM % entries + 1)); b=$((RANDOM % entries + 1))
    while [ "$b" = "$a" ]; do b=$((RANDOM % entries + 1)); done
    "$cli" mark "$act" "$a" --today 11.03.2024 >/dev/null &
    "$cli" mark "$act" "$b" --today 11.03.2024 >/dev/null
    wait
    done=$("$cli" show "$act" --json | grep -c '"EliminationText": "11.03.2024"' || true)
    [ "$done" = 2 ] || lost=$((lost + 1))
done
echo "$rounds rounds of two concurrent marks on $entries entries: $lost lost a mark"
[ "$lost" = 0 ]
