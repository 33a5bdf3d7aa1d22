#!/bin/sh
# The shipped systemd units as systemd reads them: no error and no warning. Skipped (77)
# where systemd-analyze is missing.
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze: skipped"; exit 77; }
out=$(systemd-analyze verify --man=no "$@" 2>&1)
rc=$?
[ -n "$out" ] && echo "$out"
[ "$rc" -eq 0 ] && [ -z "$out" ]
