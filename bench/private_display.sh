# Sourced by the benchmarks of the real window: a private Xvfb of 1920x1080 on a display number it
# picks itself (written to $TMP/display), software GL and the dummy audio driver. Sets DISPLAY and
# XVFB (the server's process id, for the caller's clean-up); needs TMP, a folder of the caller's.
exec 3> >(cat > "$TMP/display")
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$TMP/display" ] && break; sleep 0.1; done
[ -s "$TMP/display" ] || { echo "$(basename "$0"): Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$TMP/display")"
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
