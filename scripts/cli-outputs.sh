#!/usr/bin/env bash
# Runs every lumo-cli verb on the bundled data and, when it is there, on the real-scale data
# beside the repository, and writes each output to OUTDIR (one file per run, its exit status
# last). Two builds compared: `diff -r` of their OUTDIRs.
#   scripts/cli-outputs.sh BUILD_DIR OUTDIR
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=$(cd "$1" && pwd)/tools/lumo-cli/lumo-cli
out=$2
mkdir -p "$out"
out=$(cd "$out" && pwd)
lexicon=${LUMO_LEXICON:-${XDG_DATA_HOME:-$HOME/.local/share}/lumo/work/vjesnik-ucenje.kelda-2.0-1-ea.bin.gz}
real=$root/../shared/data/eurovoc

run() { # name, args...
    local name=$1; shift
    local status=0
    "$cli" "$@" > "$out/$name" 2>&1 || status=$?
    echo "exit $status" >> "$out/$name"
}

dbs=("sample=$root/data/thesaurus.xml")
if [ -d "$real" ]; then
    dbs+=("real-xml=$real/eurovoc.xml.gz" "real-isis=$real/eurovoc.xrf"
          "real-hr=$real/eurovoc-hr-subset.xml.gz")
fi
for entry in "${dbs[@]}"; do
    tag=${entry%%=*} db=${entry#*=}
    for lang in hr en; do
        run "$tag.tree.$lang" tree "$db" --lang $lang
        run "$tag.tree-uf-depth2.$lang" tree "$db" --lang $lang --uf --depth 2
        for text in ka okoli politi zemlj -ski; do
            run "$tag.search.$lang.$text" search "$db" --lang $lang --show-id --uf -- "$text"
        done
    done
    for ref in 100 200 240 5211 1000200 99999999; do
        run "$tag.entry.$ref" entry "$db" "$ref"
        run "$tag.entry-en.$ref" entry "$db" "$ref" --lang en
    done
done

for doc in "$root"/data/documents/*.xml; do
    d=$(basename "$doc" .xml)
    run "$d.forms" forms "$doc" --lexicon "$lexicon"
    run "$d.lemmas" lemmas "$doc" --lexicon "$lexicon"
    run "$d.find-form" find "$doc" --form voda --lexicon "$lexicon"
    run "$d.find-form-case" find "$doc" --form Voda --case --lexicon "$lexicon"
    run "$d.find-lemma" find "$doc" --lemma 'razvoj*' --lexicon "$lexicon"
    for mode in "" --grey --lemmas "--form voda" "--lemma regij*"; do
        # shellcheck disable=SC2086
        run "$d.rtf${mode// /}" rtf "$doc" --lexicon "$lexicon" $mode
    done
    for entry in "${dbs[@]}"; do
        tag=${entry%%=*} db=${entry#*=}
        run "$d.suggest.$tag" suggest "$doc" "$db" --lexicon "$lexicon"
        run "$d.suggest-top3-en.$tag" suggest "$doc" "$db" --lexicon "$lexicon" --lang en --top 3
        first=$(awk -F'\t' 'NR == 1 && $2 ~ /^[0-9]+$/ { print $2 }' "$out/$d.suggest.$tag")
        if [ -n "$first" ]; then
            run "$d.occurrences.$tag" occurrences "$doc" "$db" "$first" --lexicon "$lexicon"
        fi
    done
done
run bad-usage nonsense
run missing-db tree /nonexistent.xrf
