#!/bin/sh
# The README as a user follows it: its pandas lines and its R lines, run as written on the table
# of examples/CE89146.V2 that the set-up writes (each skipped, saying so, where Python's pandas or
# R is missing), and its apt-get line and CONTRIBUTING's listing what .ci/run installs.
# Usage: readme_test.sh SMCONVERT SOURCE_FOLDER
# shellcheck disable=SC2015 # a check is "condition || fail"
set -u
smconvert=$1
source=$2

work=${TMPDIR:-/tmp}/readme_test.$$
mkdir "$work" || exit 1
trap 'rm -rf -- "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
    echo "FAILED: $1" >&2
    failures=$((failures + 1))
}

# The lines of the README's first block of the language given, between its fences.
block() {
    awk -v fence="\`\`\`$1" '
$0 == fence { inside = 1; next }
inside && $0 == "```" { exit }
inside { print }' "$source/README.md"
}

# The set-up's table, made here as the set-up makes it in examples/.
mkdir examples
cp "$source/examples/CE89146.V2" examples/
"$smconvert" examples/CE89146.V2 || fail 'the set-up converts examples/CE89146.V2'

block python >lines.py
[ -s lines.py ] || fail 'the README has its pandas lines'
if command -v python3 >/dev/null 2>&1 && python3 -c 'import pandas' 2>/dev/null; then
    printed=$(python3 lines.py 2>&1)
    [ "$printed" = 30.585 ] || fail "the pandas lines print the time of the peak: $printed"
else
    echo 'python3 or pandas is not installed (Debian: python3-pandas): the README'"'"'s pandas lines are not run'
fi

block r >lines.R
[ -s lines.R ] || fail 'the README has its R lines'
if command -v Rscript >/dev/null 2>&1; then
    printed=$(Rscript lines.R 2>&1)
    [ "$printed" = '[1] 30.585' ] || fail "the R lines print the time of the peak: $printed"
else
    echo 'R is not installed (Debian: r-base-core): the README'"'"'s R lines are not run'
fi

# What .ci/run installs where it is missing, a package a line, sorted; and an apt-get line's.
sed -n 's/.*missing+=(\([^)]*\)).*/\1/p' "$source/.ci/run" | tr ' ' '\n' | sort >ci
installed_by() {
    grep -m 1 '^apt-get install ' "$1" | sed 's/^apt-get install //' | tr ' ' '\n' | sort
}
[ -s ci ] || fail '.ci/run lists what it installs'
installed_by "$source/README.md" | cmp -s - ci || fail "the README's apt-get line is .ci/run's list"
installed_by "$source/CONTRIBUTING.md" | cmp -s - ci || fail "CONTRIBUTING's apt-get line is .ci/run's list"

[ "$failures" -eq 0 ]
