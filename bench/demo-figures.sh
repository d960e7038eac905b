#!/usr/bin/env bash
# Measures the README's demo-set figures again with a release build:
#   bench/demo-figures.sh [BUILD [OUT]]
# BUILD (default build-release) holds cli/zorvane-cli and samplegen/zorvane-samples; OUT (default
# BUILD/demo-figures) receives the two sets, the work folders and figures.md, the table the
# README shows. Sets already generated there are reused.
# Settings from the environment:
#   COUNT=600        images per set
#   LEARNERS="..."   the learners (default: the six that compare runs by default)
#   COMPARE=0        skip the fold comparisons, measure the transfer only
set -euo pipefail

BUILD=${1:-build-release}
OUT=${2:-$BUILD/demo-figures}
COUNT=${COUNT:-600}
LEARNERS=${LEARNERS:-"trees trees-sum boost svm boost+layout svm+layout"}
COMPARE=${COMPARE:-1}
CLI=$BUILD/cli/zorvane-cli
SAMPLES=$BUILD/samplegen/zorvane-samples

for tool in "$CLI" "$SAMPLES"; do
    [ -x "$tool" ] || { echo "demo-figures: no $tool; build the release first" >&2; exit 2; }
done
mkdir -p "$OUT"

# make_set NAME STYLE: OUT/NAME, a demo set of COUNT images of that style (default seed).
make_set() {
    local dir=$OUT/$1
    [ -f "$dir/$1.zvn" ] && return
    rm -rf "$dir"
    "$SAMPLES" "$dir" --count "$COUNT" --style "$2" >/dev/null
}

# compare_folds NAME [OPTION...]: compare of every learner on the 5 folds of set a; leaves
# OUT/NAME/compare.csv (learner,accuracy,fp,fn,auc,caught_at_1pct,...).
compare_folds() {
    local name=$1
    shift
    rm -rf "$OUT/$name"
    mkdir -p "$OUT/$name"
    local list
    list=$(echo "$LEARNERS" | tr ' ' ',')
    "$CLI" --workdir "$OUT/$name" "$@" "$OUT/a/a.zvn" compare "learners=$list" \
        "report=$OUT/$name/report" >"$OUT/$name/output.txt"
    cp "$OUT/$name/report/compare.csv" "$OUT/$name/compare.csv"
}

# fold_figure NAME LEARNER: "accuracy | caught@1%" of a learner from OUT/NAME/compare.csv.
fold_figure() {
    awk -F, -v l="$2" '$1 == l { printf "%.3f | %.3f", $2, $6; found = 1 }
        END { if (!found) printf "— | —" }' "$OUT/$1/compare.csv"
}

# transfer LEARNER: trains on the first half of set a (the learner at its threshold for at most
# 1 % of normal training images blocked; the trees at their own rule) and classifies set b.
# The labels come from b's file names: 1..6 spam, zzz_ normal, others not counted. test-folder
# logs these rates too; they are computed again here from its FolderScores.csv.
transfer() {
    local learner=$1 work=$OUT/transfer-${1//+/-}
    rm -rf "$work"
    mkdir -p "$work"
    local options=()
    [ "$learner" != trees ] && options=(--learner "$learner" --max-fp 0.01)
    "$CLI" --workdir "$work" "${options[@]}" "$OUT/a/a.zvn" split extract train \
        "test-folder=$(cd "$OUT/b" && pwd)" >"$work/output.txt"
    transfer_rates "$work/FolderScores.csv"
}

# transfer_rates CSV: "accuracy | caught | normal blocked | AUC" from file,score,decision rows.
transfer_rates() {
    tail -n +2 "$1" | tr -d '\r' | awk -F, '
        { n = split($1, part, "/"); name = part[n] }
        name ~ /^[1-6]/ { print 1, $2, ($3 == "spam") }
        name ~ /^zzz_/ { print 0, $2, ($3 == "spam") }' |
        sort -k2,2g |
        awk '
        { label[NR] = $1; score[NR] = $2; spam[NR] = $3 }
        END {
            # AUC by ranks, ties sharing their mean rank.
            i = 1
            while (i <= NR) {
                j = i
                while (j < NR && score[j + 1] == score[i]) j++
                for (k = i; k <= j; k++) if (label[k]) rankSum += (i + j) / 2
                i = j + 1
            }
            for (k = 1; k <= NR; k++) {
                if (label[k]) { pos++; caught += spam[k] } else { neg++; blocked += spam[k] }
            }
            if (pos == 0 || neg == 0) { print "— | — | — | —"; exit }
            auc = (rankSum - pos * (pos + 1) / 2) / (pos * neg)
            printf "%.3f | %.3f | %.3f | %.3f", (caught + neg - blocked) / (pos + neg),
                caught / pos, blocked / neg, auc
        }'
}

make_set a a
make_set b b
grouped=0
if [ "$COMPARE" = 1 ]; then
    compare_folds positional
    # Grouped folds: measured once the command line offers `--folds grouped`; until then the
    # column shows dashes.
    if "$CLI" --help 2>&1 | grep -q -- '--folds'; then
        compare_folds grouped --folds grouped
        grouped=1
    fi
fi

{
    echo "| learner | positional folds: accuracy | caught@1% | grouped folds: accuracy | caught@1% | style a → b: accuracy | caught | normal blocked | AUC |"
    echo "|---|---|---|---|---|---|---|---|---|"
    for learner in $LEARNERS; do
        positional="— | —"
        grouped_cells="— | —"
        [ "$COMPARE" = 1 ] && positional=$(fold_figure positional "$learner")
        [ "$grouped" = 1 ] && grouped_cells=$(fold_figure grouped "$learner")
        echo "| \`$learner\` | $positional | $grouped_cells | $(transfer "$learner") |"
    done
} >"$OUT/figures.md"
cat "$OUT/figures.md"
