#!/usr/bin/env bash
# Finds the file-local functions that a unity build puts side by side in one translation unit. Two files of one
# batch that define a helper of the same name (an anonymous namespace, `static`) either fail to compile
# ("redefinition of ...") or, when their parameter lists differ, quietly become overloads of each other: a call in
# the later file may then pick the earlier file's helper. This check fails on the second kind, naming the function
# and both files; rename one of the helpers, or name the pair of files in K7_UNITY_APART (cmake/build_speed.cmake)
# so that they never share a batch.
#
# scripts/check_unity_names.sh <build folder>
# Looks at every batch object (CMakeFiles/<target>.dir/Unity/*.o) of a unity build with debug information (the test build),
# whose symbols carry the file that defines them.
set -euo pipefail
build="${1:?build folder}"

mapfile -t objects < <(find "$build" -path '*/CMakeFiles/*/Unity/*.o' -type f | sort)
if ((${#objects[@]} == 0)); then
    echo "no unity batch objects under $build (is the build a unity build?)" >&2
    exit 1
fi

# The name of a function without its return type, template arguments and parameters, from nm -C's signature.
name_of='
function name_of(sig,    name) {
    name = sig; gsub(/\(anonymous namespace\)/, "{anon}", name)
    sub(/\(.*$/, "", name); sub(/<.*$/, "", name); sub(/^.* /, "", name)
    return name
}'

# The local functions of an object, one per line: "<name>\t<signature>".
local_functions() {
    nm -C --defined-only "$1" | awk "$name_of"'
    $2 == "t" {
        sig = $0; sub(/^[0-9a-f]+ t /, "", sig); name = name_of(sig)
        # A lambda belongs to the function it is in; the library'"'"'s own templates are not the files'"'"'; an
        # operator of a file'"'"'s own type cannot be taken for another file'"'"'s.
        if (sig ~ /\{lambda\(/ || name == "" || name ~ /(^|::)operator/ || name ~ /^(std::|__gnu_cxx::|__cxx|_GLOBAL__|__static_initialization|__tcf_|\._anon)/) next
        print name "\t" sig
    }'
}

# A name with more than one signature in an object: it is a candidate, a clash only if two files define it (a file
# may overload its own helpers). Only the objects with candidates are read again with their line information, which
# is the slow part.
check_object() {
    local object="$1" candidates
    candidates="$(local_functions "$object" | sort -u | awk -F'\t' '{n[$1]++} END {for (k in n) if (n[k] > 1) print k}')"
    [ -n "$candidates" ] || return 0
    nm -l -C --defined-only "$object" | awk -v object="$object" -v candidates="$candidates" "$name_of"'
        BEGIN { split(candidates, list, "\n"); for (i in list) wanted[list[i]] = 1 }
        $2 == "t" {
            line = $0; sub(/^[0-9a-f]+ t /, "", line)
            tab = index(line, "\t"); if (!tab) next
            sig = substr(line, 1, tab - 1); where = substr(line, tab + 1); sub(/:[0-9]+$/, "", where)
            name = name_of(sig)
            if (!(name in wanted) || where !~ /\.(cpp|cc|cxx)$/) next
            if (!((name, where) in seen)) { seen[name, where] = 1; files[name] = files[name] " " where; count[name]++ }
        }
        END {
            bad = 0
            for (n in count) if (count[n] > 1) {
                printf "%s: the file-local function %s is defined in more than one file of the batch:%s\n", object, n, files[n]
                bad = 1
            }
            exit bad
        }'
}
export name_of
export -f local_functions check_object

# One nm per object, several at a time.
printf '%s\0' "${objects[@]}" | xargs -0 -n 8 -P "$(nproc)" bash -c 'status=0; for o; do check_object "$o" || status=1; done; exit $status' _ \
    || { echo "Rename one of each pair, or name the pair of files in K7_UNITY_APART (cmake/build_speed.cmake) so that they never share a batch." >&2; exit 1; }
echo "${#objects[@]} batch objects: no file-local function is defined in two files of a batch"
