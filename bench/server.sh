#!/bin/bash
# The web service on generated acts: the start page, a unit's page and a list page of 50 rows
# (95th percentile of 40 requests each, beside the time of the `query` behind them), then 50
# signed-in clients with wrk on the loopback for 20 s, and the service's peak memory.
#   bench/server.sh BUILD_FOLDER [UNITS] [ACTS_PER_UNIT] [ENTRIES] [postgresql://ADDRESS]
# The acts and the SQLite file go under a temporary folder that is removed at the end.
set -euo pipefail
build="$(realpath "$1")"
units="${2:-10}"
acts="${3:-1000}"
entries="${4:-50}"
target="${5:-}"
cli="$build/cli/dorvant-cli"
server="$build/server/dorvant-server"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
db="${target:-$work/acts.sqlite}"
for n in $(seq 1 "$units"); do
    python3 "$here/make_acts.py" "$work/ПЧ-$n" "$acts" "$entries" "$n" 0.05 >/dev/null
    "$cli" sync --db "$db" "$work/ПЧ-$n" >/dev/null
    rm -rf "${work:?}/ПЧ-$n"
done
echo "$units units x $acts acts x $entries entries"
printf 'bench-password\n' | "$cli" user add --db "$db" bench --role directorate 2>/dev/null
"$server" --db "$db" --listen 127.0.0.1:0 --today 12.03.2008 2>"$work/log" &
pid=$!
for _ in $(seq 100); do grep -q "слушает" "$work/log" && break; sleep 0.1; done
base="$(grep -o 'http://[0-9.:]*' "$work/log" | head -1)"
cookie="$(curl -s -D - -o /dev/null -H 'Content-Type: application/json' \
    -d '{"name":"bench","password":"bench-password"}' "$base/api/login" |
    grep -o 'dorvant_session=[^;]*')"

p95() { # label, path: the 95th percentile of 40 requests, in ms
    for _ in $(seq 40); do
        curl -s -o /dev/null -w '%{time_total}\n' -H "Cookie: $cookie" "$base$2"
    done | sort -n | awk -v label="$1" '{ t[NR] = $1 } END { printf "%s: p95 %.0f ms\n", label, t[int(NR * 0.95)] * 1000 }'
}
qtime() { # label, query arguments: wall time of dorvant-cli query
    /usr/bin/time -f "$1: %e s" "$cli" query --db "$db" "${@:2}" --today 12.03.2008 >/dev/null
}
unit="$(python3 -c 'import urllib.parse; print(urllib.parse.quote("ПЧ-1"))')"
p95 "start page" "/"
p95 "unit page" "/units/$unit"
p95 "overdue list, 50 rows" "/lists/overdue?unit=$unit"
qtime "query analyze (one unit)" analyze --unit ПЧ-1
qtime "query stats (one unit)" stats --unit ПЧ-1
qtime "query overdue (one unit)" overdue --unit ПЧ-1
cat >"$work/cookie.lua" <<LUA
wrk.headers["Cookie"] = "$cookie"
LUA
wrk -t2 -c50 -d20s -s "$work/cookie.lua" "$base/lists/overdue?unit=$unit" | grep -E "Requests/sec|Non-2xx|Socket errors|Latency"
echo "peak memory: $(grep VmHWM "/proc/$pid/status" | awk '{print $2 / 1024 " MB"}')"
