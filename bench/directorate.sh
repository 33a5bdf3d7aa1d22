#!/bin/bash
# Folder commands, sync and query side by side on generated acts, with CPU time and peak
# memory of each process (GNU time: apt-get install time).
#   bench/directorate.sh build/cli/dorvant-cli [ACTS] [ENTRIES] [postgresql://ADDRESS] [OPEN]
# OPEN: the share of entries not eliminated (make_acts.py); 0.05 gives a list with little on it.
# The folder and the SQLite file go under a temporary folder that is removed at the end.
set -euo pipefail
cli="$(realpath "$1")"
acts="${2:-10000}"
entries="${3:-50}"
pg="${4:-}"
open="${5:-0.7}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unit="$work/unit"
python3 "$here/make_acts.py" "$unit" "$acts" "$entries" 1 "$open"
echo "$acts acts x $entries entries: $(du -sh "$unit" | cut -f1)"

measure() { # label, command...
    local label="$1"
    shift
    /usr/bin/time -f "$label: %e s wall, %U+%S s CPU, %M KB peak" "$@" >/dev/null 2>"$work/time" ||
        { cat "$work/time"; return 1; }
    tail -1 "$work/time"
}

measure "cat" sh -c "cat '$unit'/*.cod"
for command in analyze overdue late due repeats; do
    measure "$command" "$cli" "$command" "$unit" --today 12.03.2008
done
measure "stats" "$cli" stats "$unit" --json --today 12.03.2008
echo "overdue lists $("$cli" overdue "$unit" --today 12.03.2008 | grep -c '"Number"') rows"
db="$work/acts.sqlite"
measure "sync SQLite" "$cli" sync --db "$db" "$unit"
measure "sync SQLite again" "$cli" sync --db "$db" "$unit"
python3 "$here/make_acts.py" "$work/one" 2 "$entries" 7 "$open"
cp "$work/one/ПД-3 00000.cod" "$unit/ПД-3 00000.cod"
measure "sync SQLite, one act changed" "$cli" sync --db "$db" "$unit"
for command in analyze overdue late due repeats stats; do
    measure "query SQLite $command" "$cli" query --db "$db" "$command" --today 12.03.2008
done
for words in "посторонние" "стр 17 сосновка"; do
    measure "query SQLite search $words" "$cli" query --db "$db" search "$words" --today 12.03.2008
done
# The answers are the folder's.
for command in overdue late due; do
    cmp -s <("$cli" query --db "$db" "$command" --today 12.03.2008) \
        <("$cli" "$command" "$unit" --today 12.03.2008) || echo "query SQLite $command differs"
done
if [ -n "$pg" ]; then
    measure "sync PostgreSQL" "$cli" sync --db "$pg" "$unit"
    measure "sync PostgreSQL again" "$cli" sync --db "$pg" "$unit"
    cp "$work/one/ПД-3 00001.cod" "$unit/ПД-3 00000.cod"
    measure "sync PostgreSQL, one act changed" "$cli" sync --db "$pg" "$unit"
    # The first read after a bulk load sets the rows' hint bits: not what a query costs.
    "$cli" query --db "$pg" overdue --today 12.03.2008 >/dev/null
    for command in analyze overdue late due repeats stats; do
        measure "query PostgreSQL $command" "$cli" query --db "$pg" "$command" --today 12.03.2008
    done
    for words in "посторонние" "стр 17 сосновка"; do
        measure "query PostgreSQL search $words" "$cli" query --db "$pg" search "$words" \
            --today 12.03.2008
    done
fi
