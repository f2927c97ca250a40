#!/usr/bin/env bash
# Runs a test program on an X server of its own, started for it and stopped after it.
# Programs sharing one server disturb each other: the keyboard focus belongs to the server, so one
# test's window can take it from another's, and a server that resets when its last client leaves
# closes connections other processes have only just opened. -noreset keeps this one up between the
# connections of its own program (a plug-in's scan instance closes before the instance opens).
set -u

report=$(mktemp -u)
mkfifo "$report"
"${XVFB:-Xvfb}" -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1000x24 3>"$report" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$report"' EXIT

# The server writes its display number and a newline once it accepts connections; one that fails
# to start closes the pipe instead.
if ! read -r -t 30 number <"$report" || [ -z "$number" ]; then
    echo "on-own-x-server: ${XVFB:-Xvfb} did not start, or reported no display number within 30 s" >&2
    exit 125
fi

DISPLAY=":$number" "$@"
