#!/bin/bash
# The morning's reminders at a directorate's scale: PEOPLE responsible people with UNITS x ACTS
# x ENTRIES defects not eliminated, composed and handed to a mail server on the loopback
# (tests/support/smtp_server.py, Debian's python3-aiosmtpd, keeping each message as a file).
#   bench/remind.sh build/cli/dorvant-cli [UNITS] [ACTS] [ENTRIES] [PEOPLE] [postgresql://...]
# Goal: 1,000 people with 100,000 open defects across 100 units in under 30 s.
set -euo pipefail
cli="$(realpath "$1")"
units="${2:-100}"
acts="${3:-40}"
entries="${4:-25}"
people="${5:-1000}"
db="${6:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
python3 "$here/make_remind_acts.py" "$work" "$units" "$acts" "$entries" "$people"
db="${db:-$work/acts.sqlite}"
"$cli" sync --db "$db" "$work"/ПЧ-* >/dev/null
"$cli" people --db "$db" import "$work/people.csv"
echo "$units units x $acts acts x $entries entries, $("$cli" people --db "$db" list | wc -l) people"

mkfifo "$work/stdin"
/usr/bin/python3 "$here/../tests/support/smtp_server.py" serve "$work/mail" <"$work/stdin" >"$work/port" &
server=$!
exec 3>"$work/stdin" # the server ends when this closes
mkdir -p "$work/mail"
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port="$(cut -d' ' -f2 "$work/port")"

/usr/bin/time -f "remind: %e s wall, %U+%S s CPU, %M KB peak" \
    "$cli" remind --db "$db" --smtp "smtp://127.0.0.1:$port" --from dorvant@example.ru \
    --today 12.03.2008 --base-url https://dorvant.example.ru >/dev/null 2>"$work/time" ||
    { cat "$work/time"; exit 1; }
tail -1 "$work/time"
echo "messages received: $(ls "$work/mail" | grep -c '\.eml$'), $(du -sh "$work/mail" | cut -f1)"
/usr/bin/time -f "remind again (nothing to send): %e s wall" \
    "$cli" remind --db "$db" --smtp "smtp://127.0.0.1:$port" --from dorvant@example.ru \
    --today 12.03.2008 >/dev/null 2>"$work/time"
tail -1 "$work/time"
exec 3>&-
