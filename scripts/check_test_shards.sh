#!/usr/bin/env bash
# Checks that the shards of a test program together run each of its tests exactly once, as ctest runs them
# (K7_TEST_SHARD_INDEX/K7_TEST_SHARD_COUNT): the shards' lists do not overlap and add up to the program's own list,
# each suite lies in one shard, and no shard is empty. With --with-filter, the same must hold under a filter that a
# user gives by hand (--gtest_filter with positive and negative patterns): sharding only narrows it. Every program
# builds its filter with the same code, so one program checked that way is enough; each start of a sanitized program
# costs a good part of a second.
#
# scripts/check_test_shards.sh <test program> <number of shards> [--with-filter]
set -euo pipefail
program="${1:?test program}"
shards="${2:?number of shards}"
with_filter="${3:-}"
unset K7_TEST_SHARD_INDEX K7_TEST_SHARD_COUNT GTEST_FILTER GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX
# A listing runs no test: the leak check at its exit would only look again at the start-up that every shard's own
# run checks, and it is most of the cost of a sanitized program's short run.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The full names (Suite.Test) of the tests that a run of the program would run, one a line, sorted.
list() {
    "$@" --gtest_list_tests | awk '
        /^[^ ]/ { suite = $1; next }  # "Suite." (a typed suite adds "  # TypeParam = ...")
        /^  /   { print suite $1 }    # "  Test" (a parameterized test adds "  # GetParam() = ...")
    ' | LC_ALL=C sort
}

fail() { echo "FAIL: $*" >&2; exit 1; }

whole=$(list "$program")
[ -n "$whole" ] || fail "$program lists no test"
first_suite=$(head -n1 <<<"$whole"); first_test=$first_suite; first_suite=${first_suite%%.*}
last_suite=$(tail -n1 <<<"$whole"); last_suite=${last_suite%%.*}

filters=("")
[ "$with_filter" != --with-filter ] || filters+=("$first_suite.*:$last_suite.*-$first_test")
for filter in "${filters[@]}"; do
    args=()
    [ -z "$filter" ] || args=("--gtest_filter=$filter")
    expected=$(list "$program" "${args[@]}")
    union=""
    pairs=""
    for ((shard = 0; shard < shards; shard++)); do
        part=$(K7_TEST_SHARD_INDEX=$shard K7_TEST_SHARD_COUNT=$shards list "$program" "${args[@]}")
        if [ -z "$filter" ]; then
            [ -n "$part" ] || fail "shard $shard of $shards of $program runs no test"
            pairs+=$(sed "s/\..*//; s/^/$shard /" <<<"$part" | LC_ALL=C sort -u)$'\n'
        fi
        [ -z "$part" ] || union+=$part$'\n'
    done
    union=$(LC_ALL=C sort <<<"${union%$'\n'}" | sed '/^$/d')
    twice=$(uniq -d <<<"$union")
    [ -z "$twice" ] || fail "tests in more than one shard (filter '$filter'):"$'\n'"$twice"
    if [ "$union" != "$expected" ]; then
        diff <(echo "$expected") <(echo "$union") >&2 || true
        fail "the shards do not add up to the program's run (filter '$filter'; < only whole, > only shards)"
    fi
    if [ -z "$filter" ]; then
        split=$(awk 'NF { print $2 }' <<<"$pairs" | LC_ALL=C sort | uniq -d)
        [ -z "$split" ] || fail "suites split over shards:"$'\n'"$split"
    fi
    echo "filter '${filter}': $(grep -c . <<<"$expected" || true) tests, each in one of $shards shards"
done
