#!/bin/bash
# Measures a filter's memory on demo sets: trains a trees filter with --memory on two thirds of
# a style-a set (chosen by a checksum of each name), then classifies the other third's spam
# whose campaign has images among the training ones, the held-out normal images and the normal
# images of a style-b set, counting what the memory decided. Also the bytes the memory adds to
# the filter file. Sets already in OUT are used as they are (another seed, styles swapped).
#
#   bench/dups/memory-figures.sh [BUILD [OUT]]      (COUNT=N images a set, default 600)
set -euo pipefail
build=${1:-build-release}
out=${2:-$(mktemp -d)}
count=${COUNT:-600}
cli=$build/cli/zorvane-cli
samples=$build/samplegen/zorvane-samples
mkdir -p "$out"
cd "$out"
[ -d a ] || "$samples" a --count "$count" >/dev/null
[ -d b ] || "$samples" b --count "$count" --style b >/dev/null
rm -rf train held && mkdir train held
for f in a/*.jpg; do
    n=$(basename "$f")
    if [ $(( $(printf '%s' "$n" | cksum | cut -d' ' -f1) % 3 )) -eq 0 ]; then
        cp "$f" held/
    else
        cp "$f" train/
    fi
done
"$cli" --workdir w-mem --memory train split=all extract train export-filter=memory.zvf >/dev/null
"$cli" --workdir w-plain train split=all extract train export-filter=plain.zvf >/dev/null

# Held-out spam whose campaign trained the filter. (A pipeline ending in grep -q under
# pipefail fails at random when grep stops reading early, so the campaigns are listed first.)
trained=" $(tail -n +2 a/sources.csv | while IFS=, read -r file _ campaign; do
    if [ -n "$campaign" ] && [ -f "train/$file" ]; then echo "$campaign"; fi; done | sort -u | tr '\n' ' ')"
args=()
while IFS=, read -r file _ campaign; do
    [ -n "$campaign" ] && [ -f "held/$file" ] && [[ $trained == *" $campaign "* ]] &&
        args+=("classify=held/$file")
done < <(tail -n +2 a/sources.csv)
"$cli" --workdir w-held --filter memory.zvf "${args[@]}" 2>&1 | grep 'is classified' >held.txt
caught=$(grep -c 'known spam' held.txt || true)
args=()
for f in held/zzz_*.jpg; do args+=("classify=$f"); done
"$cli" --workdir w-held --filter memory.zvf "${args[@]}" 2>&1 | grep 'is classified' >a-normal.txt
heldBlocked=$(grep -c 'known spam' a-normal.txt || true)
args=()
for f in b/zzz_*.jpg; do args+=("classify=$f"); done
"$cli" --workdir w-b --filter memory.zvf "${args[@]}" 2>&1 | grep 'is classified' >b-normal.txt
blocked=$(grep -c 'known spam' b-normal.txt || true)
images=$(ls train | wc -l)
mem=$(stat -c %s memory.zvf)
plain=$(stat -c %s plain.zvf)
echo "held-out spam with trained siblings: $(wc -l <held.txt), caught by the memory: $caught"
echo "held-out normal images: $(wc -l <a-normal.txt), blocked by the memory: $heldBlocked"
echo "style-b normal images: $(wc -l <b-normal.txt), blocked by the memory: $blocked"
echo "memory of $images training images: $((mem - plain)) bytes packed," \
     "$(( (mem - plain) * 10000 / images )) bytes per 10,000 images"
