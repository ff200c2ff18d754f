#!/usr/bin/env python3
"""Writes data/thesaurus.xml from the outline data/thesaurus.txt (the outline's head says how it
is written). Run it again after editing the outline:  python3 data/make-thesaurus.py
"""
import os
import re
import sys
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
FIRST_DESCRIPTOR = 10001
FIRST_NON_DESCRIPTOR = 80001


def compose(term):
    """The text of a term written in subfields, as the loaders compose it."""
    if "^" not in term:
        return term
    subs = [(p[0], p[1:]) for p in term.split("^")[1:] if p]
    text = ""
    for code in "ab":
        for c, v in subs:
            if c == code:
                text += (", " if text else "") + v
    bracket = False
    for code in "cdefgh":
        for c, v in subs:
            if c == code:
                if not bracket:
                    text += (" " if text else "") + "("
                    bracket = True
                else:
                    text += " ; "
                text += v
    return text + (")" if bracket else "")


class Record:
    def __init__(self, kind, rid, hr, en, level):
        self.kind, self.id, self.hr, self.en, self.level = kind, rid, hr, en, level
        self.bt = self.field = self.mt = self.vidi = self.pred = None
        self.uf = {"hr": [], "en": []}
        self.sn = {"hr": [], "en": []}
        self.links = {"rt": [], "rtnt": [], "rtbt": [], "prije": [], "poslije": []}
        self.pending = []  # (kind, term, qualifier) resolved once every record is known
        self.label = self.head = None


def parse(lines):
    records, stack = [], []  # stack of (indent, record)
    next_d, next_n = FIRST_DESCRIPTOR, FIRST_NON_DESCRIPTOR
    for number, line in enumerate(lines, 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        indent = len(line) - len(line.lstrip(" "))
        body = line.strip()
        if body.startswith("= "):
            rec = records[-1]
            key, _, rest = body[2:].partition(" ")
            if key in ("uf", "sn"):
                lang, _, text = rest.partition(" ")
                values = [t.strip() for t in text.split(";")] if key == "uf" else [text]
                getattr(rec, key)[lang].extend(values)
            elif key in ("label", "head"):
                setattr(rec, key, rest)
            elif key in ("rt", "rtnt", "rtbt", "prije", "poslije", "pred"):
                term, _, qualifier = rest.partition(" / ")
                rec.pending.append((key, term.strip(), qualifier.strip()))
            else:
                sys.exit("line %d: unknown attribute %s" % (number, key))
            continue
        m = re.match(r"([PMDN]) (?:(\d+) )?(.+?) \| (.+)$", body)
        if not m:
            sys.exit("line %d: cannot read %r" % (number, body))
        kind, rid, hr, en = m.groups()
        while stack and stack[-1][0] >= indent:
            stack.pop()
        parent = stack[-1][1] if stack else None
        if kind in "PM":
            rid = int(rid)
        elif kind == "D":
            rid, next_d = next_d, next_d + 1
        else:
            rid, next_n = next_n, next_n + 1
        level = {"P": 1, "M": 2, "N": 0}.get(kind)
        if kind == "D":
            level = parent.level + 1 if parent.kind == "D" else 3
        rec = Record(kind, rid, hr, en, level)
        if kind == "P":
            rec.label, rec.head = str(rid), "PODRUČJE %d" % rid
        elif kind == "M":
            rec.label, rec.head = str(rid), "MIKROTEZAURUS %d" % rid
            rec.bt = rec.field = parent.id
        elif kind == "D":
            rec.bt = parent.id
            rec.field, rec.mt = parent.field, (parent.id if parent.kind == "M" else parent.mt)
        else:
            rec.vidi, rec.field, rec.mt = parent.id, parent.field, parent.mt
        records.append(rec)
        stack.append((indent, rec))
    return records


def resolve(records):
    by_term = {}
    for r in records:
        if r.kind != "N":
            key = compose(r.hr)
            if key in by_term and by_term[key].kind == r.kind:
                sys.exit("two records with the term %r" % key)
            by_term.setdefault(key, r)
            if r.kind == "D":
                by_term[key] = r  # a microthesaurus and its top term may share a name
    for r in records:
        for key, term, qualifier in r.pending:
            if term not in by_term:
                sys.exit("%s: no record with the term %r" % (r.hr, term))
            t = by_term[term]
            if key == "pred":
                r.pred = t.id
                continue
            r.links[key].append((t.id, qualifier))
            back = {"rt": "rt", "rtbt": "rtnt", "prije": "poslije", "poslije": "prije"}.get(key)
            if back:
                t.links[back].append((r.id, ""))


def element(tag, text):
    return "<%s>%s</%s>" % (tag, escape(text), tag)


def term_field(tag, term):
    if "^" not in term:
        return "<%s>%s</%s>" % (tag, element(tag + "_a", term), tag)
    subs = "".join(element("%s_%s" % (tag, p[0]), p[1:]) for p in term.split("^")[1:] if p)
    return "<%s>%s</%s>" % (tag, subs, tag)


def ref_field(tag, target, qualifier=""):
    inner = element(tag + "_1", str(target))
    if qualifier:
        inner += element(tag + "_0", qualifier)
    return "<%s>%s</%s>" % (tag, inner, tag)


def write(records, out):
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
    out.write("<!-- Lumo sample thesaurus. Made by data/make-thesaurus.py from data/thesaurus.txt;"
              " edit the outline and run the script again. -->\n<THESAURUS>\n")
    letters = {"P": "p", "M": "m", "D": "a", "N": "n"}
    # Non-descriptor records have no broader record and so stand at the top of the tree; they
    # come last, after the fields, as in EUROVOC.
    for r in [r for r in records if r.kind != "N"] + [r for r in records if r.kind == "N"]:
        f = [element("Tag_900", str(r.id)),
             "<Tag_901>%s</Tag_901>" % element("Tag_901_6", letters[r.kind]),
             element("Tag_909", str(r.level))]
        if r.head:
            f.append(element("Tag_800", r.head))
        if r.label:
            f.append(element("Tag_251", r.label))
        f.append(term_field("Tag_250", r.hr))
        f.append(term_field("Tag_258", r.en))
        for text in r.sn["hr"]:
            f.append(term_field("Tag_330", text))
        for text in r.sn["en"]:
            f.append(term_field("Tag_338", text))
        for text in r.uf["hr"]:
            f.append(term_field("Tag_450", text))
        for text in r.uf["en"]:
            f.append(term_field("Tag_458", text))
        for tag, value in (("Tag_461", r.bt), ("Tag_400", r.vidi), ("Tag_522", r.pred),
                           ("Tag_561", r.field), ("Tag_562", r.mt)):
            if value is not None:
                f.append(ref_field(tag, value))
        for tag, key in (("Tag_550", "rt"), ("Tag_553", "rtnt"), ("Tag_556", "rtbt"),
                         ("Tag_430", "prije"), ("Tag_440", "poslije")):
            for target, qualifier in r.links[key]:
                f.append(ref_field(tag, target, qualifier))
        out.write("<RECORD>\n  " + "\n  ".join(f) + "\n</RECORD>\n")
    out.write("</THESAURUS>\n")


def main():
    with open(os.path.join(HERE, "thesaurus.txt"), encoding="utf-8") as f:
        records = parse(f.read().splitlines())
    resolve(records)
    with open(os.path.join(HERE, "thesaurus.xml"), "w", encoding="utf-8", newline="\n") as out:
        write(records, out)
    kinds = {k: sum(1 for r in records if r.kind == k) for k in "PMDN"}
    print("thesaurus.xml: %d records (%d fields, %d microthesauri, %d descriptors, "
          "%d non-descriptors)" % (len(records), kinds["P"], kinds["M"], kinds["D"], kinds["N"]))


if __name__ == "__main__":
    main()
