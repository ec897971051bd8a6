# Sourced by run.sh and test.sh: each step says what it starts and, when it is over, how long it took, on standard
# error (a program's own output stays apart). The builds show ninja's status, with the seconds since the build
# started: one line that keeps changing on a terminal, a line per file otherwise.
export NINJA_STATUS="${NINJA_STATUS:-[%f/%t %es] }"

# step <what> <command> [<argument>...]: runs the command and returns its status.
step() {
    local what="$1" start=$SECONDS status=0 took
    shift
    echo "== $what" >&2
    "$@" || status=$?
    took=$((SECONDS - start))
    if ((status)); then
        printf '== %s: failed after %dm%02ds\n' "$what" $((took / 60)) $((took % 60)) >&2
    else
        printf '== %s: %dm%02ds\n' "$what" $((took / 60)) $((took % 60)) >&2
    fi
    return "$status"
}
