#!/usr/bin/env bash
# `make run`: starts build/bin/Vellicor with the given command line (an .autorun file of its
# folder, or nothing for manual use).
#
# With a display variable set, and CI not set, the program runs in the foreground: on a working
# display it stays open with its charts and reports until it is ended; a display that cannot be used
# the program finds out for itself, and it runs without one, as when no variable is set or under CI.
# Without a display an unattended run ends the program by itself. Either way a program started with
# an autorun file ends with its run's status: 0 when the run did everything, 2 when files of its URL
# list are missing, 1 after a failure. Once it has ended, the path of the market timing report with
# its headline (the basket's average net compound profit and rally count) is printed when this run
# wrote the report (its log says so), and the run's log lines when it did not or when the status is
# not 0. The last line names the program's status, and the script exits with it.
set -u
bin="$(cd "$(dirname "$0")/../build/bin" && pwd)"
program="$bin/Vellicor"
log="$bin/Vellicor.log"
autorun="${1:-}"

display=
if [ -z "${CI:-}" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  display=yes
fi

if [ -z "$autorun" ]; then
  if [ -z "$display" ]; then
    echo "Vellicor: manual use needs a display; without one, give an autorun file (make run ARGS=Demo.autorun)." >&2
    exit 2
  fi
  "$program" "$@"
  status=$?
  echo "Vellicor ended with status $status."
  exit "$status"
fi

offset=$(stat -c %s "$log" 2>/dev/null || echo 0)
if [ -n "$display" ]; then
  "$program" "$@"
else
  env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$@"
fi
status=$?

# The run's own log lines: those behind the log's size at the start (all of them when the program
# started the log anew, past its size limit), without their date and time.
[ "$(stat -c %s "$log" 2>/dev/null || echo 0)" -lt "$offset" ] && offset=0
runlog=$(tail -c +"$((offset + 1))" "$log" 2>/dev/null | tr -d '\r' | sed 's/^[^>]* >> //')
wrote=
printf '%s\n' "$runlog" | grep -qx 'Autorun mode - Market Timing - End\.' && wrote=yes

if [ "$status" != 0 ] || [ -z "$wrote" ]; then
  echo "Vellicor's log of this run:"
  printf '%s\n' "$runlog" | sed 's/^/  /'
fi
base="${autorun%.[aA][uU][tT][oO][rR][uU][nN]}"
report="$bin/$base-EOD/RESULTS/acmd1MarketTimingReport.html"
if [ -n "$wrote" ]; then
  profit=$(grep -a -m1 '^Average net compound profit \[%\] = ' "$report" | sed 's/.*= *//; s/\r//')
  rallies=$(grep -a -m1 '^Trading rallies = ' "$report" | sed 's/.*= *//; s/\r//')
  echo "Market timing report: $report"
  echo "Basket average net compound profit [%] = ${profit:-?}   Trading rallies = ${rallies:-?}"
elif [ "$status" = 0 ]; then
  echo "This run wrote no market timing report (MarketTiming = YES in $autorun writes one)."
else
  echo "This run wrote no market timing report."
fi
if [ "$status" -gt 128 ]; then
  echo "Vellicor was ended by signal $((status - 128)) (status $status)."
else
  echo "Vellicor ended with status $status."
fi
exit "$status"
