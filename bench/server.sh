#!/bin/bash
# The web service on generated acts: the start page, a unit's page and a list page of 50 rows
# (the first request, which reads the database, then the 95th percentile of 40 requests, which
# the service answers from what it kept; and a list page for 40 different days, each read from
# the database), beside the time of the `query` behind them; then 50 signed-in clients with wrk
# on the loopback for 20 s each: pages of every kind across the units, and list pages that are
# all read from the database (the mix twice: first as the pages are read for the first time,
# then as kept); and the service's peak memory.
#   bench/server.sh BUILD_FOLDER [UNITS] [ACTS_PER_UNIT] [ENTRIES] [postgresql://ADDRESS]
# The acts and the SQLite file go under a temporary folder that is removed at the end; with
# DORVANT_BENCH_DB=FILE the SQLite file is that one and kept (for runs at a size that takes long
# to make). A database that already holds the account `bench` (a kept file, or the PostgreSQL
# database of an earlier run) is measured as it is.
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
db="${target:-${DORVANT_BENCH_DB:-$work/acts.sqlite}}"
if ! "$cli" user list --db "$db" 2>/dev/null | grep -qw bench; then
    for n in $(seq 1 "$units"); do
        python3 "$here/make_acts.py" "$work/ПЧ-$n" "$acts" "$entries" "$n" 0.05 >/dev/null
        "$cli" sync --db "$db" "$work/ПЧ-$n" >/dev/null
        rm -rf "${work:?}/ПЧ-$n"
    done
    printf 'bench-password\n' | "$cli" user add --db "$db" bench --role directorate 2>/dev/null
fi
echo "$units units x $acts acts x $entries entries"
"$server" --db "$db" --listen 127.0.0.1:0 --today 12.03.2008 2>"$work/log" &
pid=$!
for _ in $(seq 100); do grep -q "слушает" "$work/log" && break; sleep 0.1; done
base="$(grep -o 'http://[0-9.:]*' "$work/log" | head -1)"
cookie="$(curl -s -D - -o /dev/null -H 'Content-Type: application/json' \
    -d '{"name":"bench","password":"bench-password"}' "$base/api/login" |
    grep -o 'dorvant_session=[^;]*')"

fetch() { # path: the time of one request, in s
    curl -s -o /dev/null -w '%{time_total}\n' -H "Cookie: $cookie" "$base$1"
}
p95() { # label, path, the time of its first request: then the 95th percentile of 40, in ms
    local first="$3"
    for _ in $(seq 40); do fetch "$2"; done | sort -n |
        awk -v label="$1" -v first="$first" '{ t[NR] = $1 }
            END { printf "%s: first %.0f ms, then p95 %.0f ms\n", label, first * 1000, t[int(NR * 0.95)] * 1000 }'
}
qtime() { # label, query arguments: wall time of dorvant-cli query
    /usr/bin/time -f "$1: %e s" "$cli" query --db "$db" "${@:2}" --today 12.03.2008 >/dev/null
}
warm() { # every serving thread opens its connection (the first 64 requests are read afresh)
    wrk -t2 -c64 -d3s -H "Cookie: $cookie" "$base/" >/dev/null
}
quote() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$1"; }
unit="$(quote ПЧ-1)"
first_start="$(fetch "/")"
first_unit="$(fetch "/units/$unit")"
first_list="$(fetch "/lists/overdue?unit=$unit")"
warm
p95 "start page" "/" "$first_start"
p95 "unit page" "/units/$unit" "$first_unit"
p95 "overdue list, 50 rows" "/lists/overdue?unit=$unit" "$first_list"
for d in $(seq 1 40); do fetch "/lists/overdue?unit=$unit&today=$(printf '%02d' $((d % 28 + 1))).0$((d / 28 + 1)).2008"; done |
    sort -n | awk '{ t[NR] = $1 } END { printf "overdue list, 40 days, each read: p95 %.0f ms\n", t[int(NR * 0.95)] * 1000 }'
qtime "query analyze (one unit)" analyze --unit ПЧ-1
qtime "query stats (one unit)" stats --unit ПЧ-1
qtime "query overdue (one unit)" overdue --unit ПЧ-1

names=""
for n in $(seq 1 "$units"); do names="$names\"$(quote "ПЧ-$n")\","; done
cat >"$work/mixed.lua" <<LUA
-- Pages of every kind across the units, as a morning of many people looks.
wrk.headers["Cookie"] = "$cookie"
local units = {$names}
local threads = 0
function setup(thread) thread:set("id", threads); threads = threads + 1 end
function init(args) n = id * 7 end
function request()
    n = n + 1
    local u = units[(n % #units) + 1]
    local paths = {"/", "/units/" .. u, "/lists/overdue?unit=" .. u, "/lists/due?unit=" .. u,
                   "/lists/late?unit=" .. u .. "&page=2", "/lists/overdue?sort=Days&dir=desc"}
    return wrk.format(nil, paths[(math.floor(n / #units) % #paths) + 1])
end
LUA
cat >"$work/fresh.lua" <<LUA
-- A list page for another day each time: every request reads the database.
wrk.headers["Cookie"] = "$cookie"
local threads = 0
function setup(thread) thread:set("id", threads); threads = threads + 1 end
function init(args) n = id * 100000 end
function request()
    n = n + 1
    local day = string.format("%02d.%02d.%04d", n % 28 + 1, math.floor(n / 28) % 12 + 1,
                              2000 + math.floor(n / 336) % 300)
    return wrk.format(nil, "/lists/overdue?unit=$unit&today=" .. day)
end
LUA
overflows() { # connections the system dropped because a listening queue was full
    awk '/^TcpExt:/ { if (!seen) { for (i = 1; i <= NF; i++) at[$i] = i; seen = 1 }
                      else print $at["ListenOverflows"] }' /proc/net/netstat
}
dropped="$(overflows)"
# The mix twice: its first run reads most pages for the first time.
for script in mixed mixed fresh; do
    echo "wrk, 50 clients, 20 s, $script pages:"
    wrk -t2 -c50 -d20s --latency -s "$work/$script.lua" "$base" |
        grep -E "Requests/sec|Non-2xx|Socket errors|Latency|99%"
done
echo "connections dropped by a full listening queue: $(($(overflows) - dropped))"
echo "peak memory: $(grep VmHWM "/proc/$pid/status" | awk '{print $2 / 1024 " MB"}')"
