#!/usr/bin/env bash
# Keeps the layers running one way. It fails when
#  - a file of src/<layer>/ includes a header of a layer that is not below it; a window folder src/<layer>/ui/ may
#    use its own layer, the layers below it and their window folders, never the shell or a layer beside it,
#  - the folders' includes form a cycle (the top, which is one library, counts as one folder), or
#  - a layer library needs a symbol that only a library not below it defines (nm).
#
# scripts/check_layers.sh <source folder> [<folder of the layer libraries>]
# Without the libraries' folder only the includes are checked.
set -euo pipefail
src="${1:?source folder}/src"
libdir="${2:-}"

# The layers below each layer, all the way down. A folder missing here is at the top (shell, app, every ui/).
declare -A below=(
    [platform]=""
    [chip]="platform"
    [asm]="chip platform"
    [sim]="chip platform"
    [ice]="chip platform"
    [builder]="asm ice chip platform"
    [tools]="builder sim asm ice chip platform"
    [debugger]="builder sim ice asm chip platform"
    [editor]="asm chip platform"
)
# The library of each layer.
declare -A library=(
    [platform]=k7platform [chip]=k7chip [asm]=k7asm_core [sim]=k7sim [ice]=k7ice
    [builder]=k7builder [tools]=k7tools [debugger]=k7debugger [editor]=k7editor
)

failures=0
fail() {
    echo "layers: $*" >&2
    failures=$((failures + 1))
}

# The folder a file or an included header belongs to: "<layer>" or "<layer>/ui".
folder_of() {
    local path="$1" top rest
    top="${path%%/*}"
    rest="${path#*/}"
    if [[ "$rest" == ui/* ]]; then
        echo "$top/ui"
    else
        echo "$top"
    fi
}

# Whether folder `from` may include (or use) folder `to`.
allowed() {
    local from="$1" to="$2"
    [[ "$from" == "$to" ]] && return 0
    if [[ "$from" == */ui ]]; then
        # A window folder: its own layer, the layers below it, and their window folders.
        local base="${from%/ui}" target="${to%/ui}"
        [[ -n "${below[$target]+set}" ]] || return 1
        [[ "$target" == "$base" || " ${below[$base]} " == *" $target "* ]]
        return
    fi
    # The top (shell, app) may use everything.
    [[ -z "${below[$from]+set}" ]] && return 0
    [[ "$to" == */ui ]] && return 1
    [[ " ${below[$from]} " == *" $to "* ]]
}

# The folder's node in the graph of includes: the windowed program's folders are one library, and one node.
graph_node() {
    if [[ -z "${below[$1]+set}" ]]; then echo ui; else echo "$1"; fi
}

# ---- includes -----------------------------------------------------------------------------------------------------
edges="$(mktemp)"
trap 'rm -f "$edges"' EXIT
while IFS= read -r -d '' file; do
    rel="${file#"$src"/}"
    from="$(folder_of "$rel")"
    while IFS= read -r header; do
        [[ "$header" == */* ]] || continue
        [[ -e "$src/$header" ]] || continue  # a header of another tree (tests, generated)
        to="$(folder_of "$header")"
        [[ "$from" == "$to" ]] && continue
        allowed "$from" "$to" || fail "src/$rel includes $header: $to is not below $from"
        [[ "$(graph_node "$from")" == "$(graph_node "$to")" ]] && continue
        echo "$(graph_node "$from") $(graph_node "$to")" >>"$edges"
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

# A cycle between folders: tsort names the folders of each loop it finds.
if ! cycle="$(sort -u "$edges" | tsort 2>&1 >/dev/null)" || [[ -n "$cycle" ]]; then
    fail "the folders' includes form a cycle: $(echo "$cycle" | grep -v 'input contains a loop' | sed 's/^tsort: //' | tr '\n' ' ')"
fi

# ---- symbols ------------------------------------------------------------------------------------------------------
if [[ -n "$libdir" ]]; then
    defs="$(mktemp)"
    trap 'rm -f "$edges" "$defs"' EXIT
    for layer in "${!library[@]}"; do
        lib="$libdir/lib${library[$layer]}.a"
        [[ -f "$lib" ]] || { fail "$lib is missing"; continue; }
        # Strong definitions only: inline functions and templates are defined weakly in every library that uses them.
        nm --defined-only "$lib" 2>/dev/null | awk -v l="$layer" 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3, l }' >>"$defs"
    done
    for layer in "${!library[@]}"; do
        lib="$libdir/lib${library[$layer]}.a"
        [[ -f "$lib" ]] || continue
        # What the library needs and does not define itself, and the layer that defines it.
        while read -r symbol owner; do
            allowed "$layer" "$owner" || fail "${library[$layer]} needs $symbol of $owner, which is not below $layer"
        done < <(awk 'NR == FNR { if (!($1 in owner)) owner[$1] = $2; next }
                      $1 in owner { print $1, owner[$1] }' "$defs" \
                     <(comm -23 <(nm -u "$lib" 2>/dev/null | awk '{ print $NF }' | sort -u) \
                                <(nm --defined-only "$lib" 2>/dev/null | awk 'NF == 3 { print $3 }' | sort -u)))
    done
fi

if ((failures)); then
    echo "layers: $failures upward reference(s) or cycle(s)" >&2
    exit 1
fi
echo "layers: every include and symbol runs one way"
