# Sourced by the scripts that run windows without a screen. start_virtual_display FOLDER [WxHxD] starts an X
# server (screen 1024x768x24 unless given) on a display it picks itself, so parallel runs never collide; waits
# until it accepts clients and exports DISPLAY. Its process id is left in $xvfb for the caller to end; its log
# is FOLDER/xvfb.log.
start_virtual_display() {
    local folder=$1 screen=${2:-1024x768x24}
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
    xvfb=$!
    for _ in $(seq 200); do
        [[ -s "$folder/display" ]] && break
        kill -0 "$xvfb" 2>/dev/null || { cat "$folder/xvfb.log" >&2; exit 1; }
        sleep 0.05
    done
    [[ -s "$folder/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$folder/display")"
}
