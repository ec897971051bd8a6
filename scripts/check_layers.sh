#!/usr/bin/env bash
# Keeps the layers running one way. It fails when
#  - a file of src/<layer>/ includes a header of a layer that is not below it; a window folder src/<layer>/ui/ may
#    use its own layer, the layers below it and their window folders, never the shell, nor a layer beside it unless
#    ui_beside names that layer (and then never the other way round),
#  - the folders' includes form a cycle (the top, which is one library, counts as one folder),
#  - a sub-folder of a layer (src/<layer>/<part>/, an object library of its own: the assembler's, the emulator
#    link's) includes a header of a sub-folder that it does not link, directly or through the ones it links (k7_part
#    in CMakeLists.txt), or a file of src/<layer>/ itself (the wiring above every sub-folder),
#  - a layer's sub-folders and src/<layer>/ itself include each other in a cycle, or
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
# The layers beside a layer whose windows that layer's window folder may also use, with their own window folders:
# the debugger's source view is the editor's view with the debugger's commands.
declare -A ui_beside=(
    [debugger]="editor"
)
# The library of each layer.
declare -A library=(
    [platform]=k7platform [chip]=k7chip [asm]=k7asm_core [sim]=k7sim [ice]=k7ice
    [builder]=k7builder [tools]=k7tools [debugger]=k7debugger [editor]=k7editor
)

# The rules, as awk functions that both checks below share (one awk process per check: a shell loop over every
# include and symbol of the tree took a minute).
rules="$(
    for layer in "${!below[@]}"; do echo "below $layer ${below[$layer]}"; done
    for layer in "${!library[@]}"; do echo "library $layer ${library[$layer]}"; done
    for layer in "${!ui_beside[@]}"; do echo "ui_beside $layer ${ui_beside[$layer]}"; done
    # The layers' sub-folders and the ones each links (the object libraries' links in CMakeLists.txt), each named
    # "<layer>/<part>": k7_part(ice usb k7ice_port ...) gives "part ice/usb ice/port ...".
    sed -n 's/^[[:space:]]*k7_part(\([a-z0-9_]*\)[[:space:]]\{1,\}\([a-z0-9_]*\)\(.*\))[[:space:]]*$/part \1\/\2 \3/p' \
        "${1}/CMakeLists.txt" | sed -E 's/ k7([a-z0-9]+)_([a-z0-9]+)/ \1\/\2/g'
)"
read -r -d '' functions <<'AWK' || true
# The table of rules: the layers below each layer, each layer's library, the layers' sub-folders' links.
function load_rules(text,   lines, n, i, f, k, j, part, todo, seen, link, t) {
    n = split(text, lines, "\n")
    for (i = 1; i <= n; i++) {
        k = split(lines[i], f, " ")
        if (f[1] == "below") {
            below[f[2]] = ""
            for (j = 3; j <= k; j++) below[f[2]] = below[f[2]] " " f[j]
            below[f[2]] = below[f[2]] " "
        } else if (f[1] == "library") {
            library[f[2]] = f[3]
        } else if (f[1] == "ui_beside") {
            ui_beside[f[2]] = ""
            for (j = 3; j <= k; j++) ui_beside[f[2]] = ui_beside[f[2]] " " f[j]
            ui_beside[f[2]] = ui_beside[f[2]] " "
        } else if (f[1] == "part") {
            part_links[f[2]] = ""
            for (j = 3; j <= k; j++) part_links[f[2]] = part_links[f[2]] " " f[j]
        }
    }
    # The sub-folders below a sub-folder, all the way down, as " <layer>/a <layer>/b ".
    for (part in part_links) {
        seen = " "
        todo = part_links[part]
        while ((k = split(todo, t, " ")) > 0) {
            link = t[1]
            todo = ""
            for (j = 2; j <= k; j++) todo = todo " " t[j]
            if (!(link in part_links) || index(seen, " " link " ")) continue
            seen = seen link " "
            todo = todo " " part_links[link]
        }
        part_below_of[part] = seen
    }
}
# The folder a file or an included header belongs to, into SUB: "<layer>", "<layer>/ui" or, in a layer in
# sub-folders, "<layer>/<part>"; and its layer folder into LAYER (a sub-folder is its layer).
function folder_of(path,   p, top, rest, first) {
    p = index(path, "/")
    if (p == 0) { top = path; rest = path } else { top = substr(path, 1, p - 1); rest = substr(path, p + 1) }
    first = rest
    if ((p = index(rest, "/")) > 0) first = substr(rest, 1, p - 1)
    if (substr(rest, 1, 3) == "ui/") {
        SUB = top "/ui"; LAYER = top "/ui"
    } else if (index(rest, "/") > 0 && ((top "/" first) in part_links)) {
        SUB = top "/" first; LAYER = top
    } else {
        SUB = top; LAYER = top
    }
}
# Whether folder `from` may include folder `to` of the same layer ("<layer>" is src/<layer>/ itself,
# "<layer>/<part>" a sub-folder): src/<layer>/ may include every sub-folder, a sub-folder those below it and never
# src/<layer>/.
function part_allowed(from, to) {
    if (index(to, "/") == 0) return 0
    if (index(from, "/") == 0) return 1
    return index(part_below_of[from], " " to " ") > 0
}
# Whether folder `from` may include (or use) folder `to`.
function allowed(from, to,   base, target) {
    if (from == to) return 1
    if (from ~ /\/ui$/) {
        # A window folder: its own layer, the layers below it, the layers beside it that it names (ui_beside), and
        # their window folders.
        base = from; sub(/\/ui$/, "", base)
        target = to; sub(/\/ui$/, "", target)
        if (!(target in below)) return 0
        return target == base || index(below[base], " " target " ") > 0 || index(ui_beside[base], " " target " ") > 0
    }
    # The top (shell, app) may use everything.
    if (!(from in below)) return 1
    if (to ~ /\/ui$/) return 0
    return index(below[from], " " to " ") > 0
}
# The folder's node in the graph of includes: the windowed program's folders are one library, and one node.
function graph_node(folder) { return (folder in below) ? folder : "ui" }
AWK

failures=0
fail() {
    echo "layers: $*" >&2
    failures=$((failures + 1))
}

# ---- includes -----------------------------------------------------------------------------------------------------
# Every file of the tree, then each source and header read for its includes: "fail <message>", "edge <from> <to>"
# between folders and "part <layer> <from> <to>" between a layer's sub-folders.
findings="$(mktemp)"
trap 'rm -f "$findings"' EXIT
find "$src" -type f | awk -v src="$src" -v rules="$rules" "$functions"'
    BEGIN { load_rules(rules) }
    { exists[substr($0, length(src) + 2)] = 1; files[++count] = $0 }
    END {
        for (i = 1; i <= count; i++) {
            file = files[i]
            if (file !~ /\.(h|cpp)$/) continue
            rel = substr(file, length(src) + 2)
            folder_of(rel); from_sub = SUB; from = LAYER
            while ((getline line < file) > 0) {
                if (!match(line, /^[ \t]*#[ \t]*include[ \t]*"[^"]*"/)) continue
                header = substr(line, RSTART, RLENGTH)
                sub(/^[^"]*"/, "", header); sub(/"$/, "", header)
                if (index(header, "/") == 0 || !(header in exists)) continue  # a header of another tree
                folder_of(header); to_sub = SUB; to = LAYER
                if (from == to && from_sub != to_sub && from !~ /\/ui$/) {
                    if (!part_allowed(from_sub, to_sub))
                        print "fail src/" rel " includes " header ": " to_sub " is not linked below " from_sub
                    print "part " from " " from_sub " " to_sub
                }
                if (from == to) continue
                if (!allowed(from, to)) print "fail src/" rel " includes " header ": " to " is not below " from
                if (graph_node(from) == graph_node(to)) continue
                print "edge " graph_node(from) " " graph_node(to)
            }
            close(file)
        }
    }' >"$findings"
while IFS= read -r message; do
    fail "$message"
done < <(sed -n 's/^fail //p' "$findings")

# A cycle between folders: tsort names the folders of each loop it finds.
if ! cycle="$(sed -n 's/^edge //p' "$findings" | sort -u | tsort 2>&1 >/dev/null)" || [[ -n "$cycle" ]]; then
    fail "the folders' includes form a cycle: $(echo "$cycle" | grep -v 'input contains a loop' | sed 's/^tsort: //' | tr '\n' ' ')"
fi

# A cycle between a layer's sub-folders (src/<layer>/ itself counts as one of them).
for layer in $(sed -n 's/^part \([^ ]*\) .*/\1/p' "$findings" | sort -u); do
    if ! cycle="$(sed -n "s/^part $layer //p" "$findings" | sort -u | tsort 2>&1 >/dev/null)" || [[ -n "$cycle" ]]; then
        fail "the sub-folders of src/$layer/ include each other in a cycle: $(echo "$cycle" | grep -v 'input contains a loop' | sed 's/^tsort: //' | tr '\n' ' ')"
    fi
done

# ---- symbols ------------------------------------------------------------------------------------------------------
# Each library's symbol table, read once ("<layer> <nm line>"); every symbol that a library needs and does not define
# itself is looked up in the strong definitions of the others (inline functions and templates are defined weakly in
# every library that uses them).
if [[ -n "$libdir" ]]; then
    symbols="$(mktemp)"
    trap 'rm -f "$findings" "$symbols"' EXIT
    for layer in "${!library[@]}"; do
        lib="$libdir/lib${library[$layer]}.a"
        [[ -f "$lib" ]] || { fail "$lib is missing"; continue; }
        nm "$lib" 2>/dev/null | sed "s/^/$layer /" >>"$symbols"
    done
    while IFS= read -r message; do
        fail "$message"
    done < <(awk -v rules="$rules" "$functions"'
        BEGIN { load_rules(rules) }
        NF == 4 { defined[$1 SUBSEP $4] = 1; if ($3 ~ /^[TDBR]$/ && !($4 in owner)) owner[$4] = $1 }
        NF == 3 && $2 ~ /^[Uwv]$/ { needs[$1 SUBSEP $3] = 1 }
        END {
            for (key in needs) {
                if (key in defined) continue
                split(key, part, SUBSEP)
                layer = part[1]; symbol = part[2]
                if (!(symbol in owner) || allowed(layer, owner[symbol])) continue
                print library[layer] " needs " symbol " of " owner[symbol] ", which is not below " layer
            }
        }' "$symbols")
fi

if ((failures)); then
    echo "layers: $failures upward reference(s) or cycle(s)" >&2
    exit 1
fi
echo "layers: every include and symbol runs one way"
