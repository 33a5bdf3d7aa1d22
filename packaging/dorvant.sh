#!/bin/sh
# The editor keeps its file name with the blank; the menu and the shell start it by this name.
exec "/usr/lib/dorvant/Dorvant 1.2" "$@"
