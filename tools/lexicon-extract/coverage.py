#!/usr/bin/env python3
"""Coverage of a lexicon TSV (form<TAB>lemma<TAB>tags, as lexicon-extract writes it) on the
hand-annotated Croatian sentences of the shared data (UD Croatian-SET, dev split).

    lexicon-extract hr.att --exclude sr.att --analyser an.att | coverage.py -

Prints the share of word tokens whose lower-cased form the lexicon holds (all tokens, and the
tokens of three bytes or more, the only ones the program looks up), and the share of word
tokens whose gold lemma is among the lemmas the lexicon gives for the form. Word tokens are
split as the document reader splits them: maximal runs of digits and letters. Exits with 0 and
says so when the shared data is absent.
"""
import gzip
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared", "data", "hr_text"))
SENTENCES = os.path.join(DATA, "hr_set-dev_sentences.txt")
GOLD = os.path.join(DATA, "hr_set-dev_form_lemma_upos_xpos.tsv")


def is_word_char(c):
    if c.isascii():
        return c.isalnum()
    try:
        c.encode("iso-8859-2")
    except UnicodeEncodeError:
        return False
    return c.lower() != c.upper()  # a letter with a case partner


def words(line):
    word = []
    for c in line:
        if is_word_char(c):
            word.append(c)
        elif word:
            yield "".join(word)
            word = []
    if word:
        yield "".join(word)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: coverage.py LEXICON.tsv[.gz]|-")
    if not (os.path.exists(SENTENCES) and os.path.exists(GOLD)):
        print("coverage: shared data not found under", DATA, "- skipped")
        return
    tokens = []
    with open(SENTENCES, encoding="utf-8") as f:
        for line in f:
            tokens.extend(w.lower() for w in words(line))
    gold = []  # (lower-cased form, lemma, count) of word tokens
    with open(GOLD, encoding="utf-8") as f:
        next(f)
        for row in f:
            form, lemma, _upos, _xpos, count = row.rstrip("\n").split("\t")
            if form and all(is_word_char(c) for c in form):
                gold.append((form.lower(), lemma, int(count)))
    wanted = set(tokens) | {g[0] for g in gold}

    lemmas = {}
    path = sys.argv[1]
    if path == "-":
        source = sys.stdin.buffer
    elif path.endswith(".gz"):
        source = gzip.open(path, "rb")
    else:
        source = open(path, "rb")
    for raw in source:
        parts = raw.decode("utf-8").rstrip("\n").split("\t")
        if len(parts) < 3:
            continue
        form = parts[0].lower()
        if form in wanted:
            lemmas.setdefault(form, set()).add(parts[1])

    def share(part, whole):
        return "%d of %d, %.1f %%" % (part, whole, 100.0 * part / whole if whole else 0.0)

    known = sum(1 for t in tokens if t in lemmas)
    long_tokens = [t for t in tokens if len(t.encode("iso-8859-2", "replace")) >= 3]
    known_long = sum(1 for t in long_tokens if t in lemmas)
    total = sum(g[2] for g in gold)
    right = sum(g[2] for g in gold if g[1] in lemmas.get(g[0], ()))
    right_part = sum(g[2] for g in gold
                     if any(g[1] in l.split("+") for l in lemmas.get(g[0], ())))
    print("word tokens known:", share(known, len(tokens)))
    print("word tokens of 3 bytes or more known:", share(known_long, len(long_tokens)))
    print("gold lemma among the lemmas given:", share(right, total))
    print("gold lemma among the lemmas or their '+' parts:", share(right_part, total))


if __name__ == "__main__":
    main()
