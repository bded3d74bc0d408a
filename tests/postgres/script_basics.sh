# What the server scripts of this folder share; sourced after WORK is set.

export QT_QPA_PLATFORM=offscreen

# Ends the test with a failure, showing the server's log.
fail() {
  echo "FAIL: $*" >&2
  [[ -f $WORK/server.log ]] && sed 's/^/server: /' "$WORK/server.log" >&2
  exit 1
}
