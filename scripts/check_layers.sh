#!/usr/bin/env bash
# Keeps the layers running one way. It fails when
#  - a file of src/<layer>/ includes a header of a layer that is not below it; a window folder src/<layer>/ui/ may
#    use its own layer, the layers below it and their window folders, never the shell or a layer beside it,
#  - the folders' includes form a cycle (the top, which is one library, counts as one folder),
#  - a sub-folder of the assembler (src/asm/<part>/, an object library of its own) includes a header of a sub-folder
#    that it does not link, directly or through the ones it links (k7_asm_part in CMakeLists.txt), or a file of
#    src/asm/ itself (the wiring above every sub-folder),
#  - the assembler's sub-folders and src/asm/ itself include each other in a cycle, or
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

# The assembler's sub-folders and the ones each links (the object libraries' links in CMakeLists.txt).
declare -A asm_links=()
while read -r part links; do
    asm_links[$part]="$links"
done < <(sed -n 's/^[[:space:]]*k7_asm_part(\([a-z_]*\)\(.*\))[[:space:]]*$/\1 \2/p' "${1}/CMakeLists.txt" |
         sed 's/k7asm_//g')
# The sub-folders below a sub-folder, all the way down.
asm_below() {
    local part="$1" link seen=" " todo
    todo="${asm_links[$part]:-}"
    while [[ -n "${todo// /}" ]]; do
        read -r link todo <<<"$todo"
        [[ -n "${asm_links[$link]+set}" && "$seen" != *" $link "* ]] || continue
        seen+="$link "
        todo+=" ${asm_links[$link]}"
    done
    echo "$seen"
}
declare -A asm_below_of=()
for part in "${!asm_links[@]}"; do
    asm_below_of[$part]="$(asm_below "$part")"
done

# The folder a file or an included header belongs to, into the variable named by $2: "<layer>", "<layer>/ui" or,
# in the assembler, "asm/<part>"; and its layer folder into the one named by $3 (an assembler sub-folder is the
# assembler). The checks run for every include of the tree: no subshell.
folder_of() {
    local path="$1" top rest
    top="${path%%/*}"
    rest="${path#*/}"
    if [[ "$rest" == ui/* ]]; then
        printf -v "$2" '%s' "$top/ui"
        printf -v "$3" '%s' "$top/ui"
    elif [[ "$top" == asm && "$rest" == */* && -n "${asm_links[${rest%%/*}]+set}" ]]; then
        printf -v "$2" '%s' "asm/${rest%%/*}"
        printf -v "$3" '%s' asm
    else
        printf -v "$2" '%s' "$top"
        printf -v "$3" '%s' "$top"
    fi
}

# Whether assembler folder `from` may include assembler folder `to` ("asm" is src/asm/ itself, "asm/<part>" a
# sub-folder): src/asm/ may include every sub-folder, a sub-folder those below it and never src/asm/.
asm_allowed() {
    local from="$1" to="$2"
    [[ "$to" == asm ]] && return 1
    [[ "$from" == asm ]] && return 0
    [[ "${asm_below_of[${from#asm/}]}" == *" ${to#asm/} "* ]]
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

# The folder's node in the graph of includes, into the variable named by $2: the windowed program's folders are one
# library, and one node.
graph_node() {
    if [[ -z "${below[$1]+set}" ]]; then printf -v "$2" '%s' ui; else printf -v "$2" '%s' "$1"; fi
}

# ---- includes -----------------------------------------------------------------------------------------------------
edges="$(mktemp)"
asm_edges="$(mktemp)"
trap 'rm -f "$edges" "$asm_edges"' EXIT
while IFS= read -r -d '' file; do
    rel="${file#"$src"/}"
    folder_of "$rel" from_sub from
    while IFS= read -r header; do
        [[ "$header" == */* ]] || continue
        [[ -e "$src/$header" ]] || continue  # a header of another tree (tests, generated)
        folder_of "$header" to_sub to
        if [[ "$from" == asm && "$to" == asm && "$from_sub" != "$to_sub" ]]; then
            asm_allowed "$from_sub" "$to_sub" ||
                fail "src/$rel includes $header: $to_sub is not linked below $from_sub"
            echo "$from_sub $to_sub" >>"$asm_edges"
        fi
        [[ "$from" == "$to" ]] && continue
        allowed "$from" "$to" || fail "src/$rel includes $header: $to is not below $from"
        graph_node "$from" from_node
        graph_node "$to" to_node
        [[ "$from_node" == "$to_node" ]] && continue
        echo "$from_node $to_node" >>"$edges"
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

# A cycle between folders: tsort names the folders of each loop it finds.
if ! cycle="$(sort -u "$edges" | tsort 2>&1 >/dev/null)" || [[ -n "$cycle" ]]; then
    fail "the folders' includes form a cycle: $(echo "$cycle" | grep -v 'input contains a loop' | sed 's/^tsort: //' | tr '\n' ' ')"
fi

# A cycle between the assembler's sub-folders (src/asm/ itself counts as one of them).
if ! cycle="$(sort -u "$asm_edges" | tsort 2>&1 >/dev/null)" || [[ -n "$cycle" ]]; then
    fail "the assembler's sub-folders include each other in a cycle: $(echo "$cycle" | grep -v 'input contains a loop' | sed 's/^tsort: //' | tr '\n' ' ')"
fi

# ---- symbols ------------------------------------------------------------------------------------------------------
if [[ -n "$libdir" ]]; then
    defs="$(mktemp)"
    trap 'rm -f "$edges" "$asm_edges" "$defs"' EXIT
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
