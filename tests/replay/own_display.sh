# Sourced by the window scripts: reruns the calling script on a display of its own (Xvfb,
# 1024x768), never the desktop's, and exits 77 (skipped) without Xvfb or xdotool.
# The caller sets BIN first; "$0" is the calling script.
if [ -z "${SKERRIT_OWN_DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
    echo "no Xvfb or no xdotool: skipped"
    exit 77
  fi
  SKERRIT_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$BIN"
fi
