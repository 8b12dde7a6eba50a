#!/usr/bin/env python3
"""Extracts the registered member lists of the engine's types from design text.

usage: registry_table.py TEXT.md... > registered_members.tsv

A member list is a sentence that says a type's members are given "in order"
(or names its serialized members), followed by a table with a member and a
type column, or by an inline list of `name` (type) items. The type is the
first type name in backticks in that sentence. Output, one member a line:
class, position, member, type (normalised: blanks only between two
identifier characters, or "-" when the text gives none), member flags in
hex or "-" when the text gives none.
Run once; the output is committed and reviewed by hand.
"""
import re
import sys

TRIGGERS = re.compile(
    r"(serialized members|members,? in (this |serialized )?order|members in serialized order"
    r"|serialized name)", re.I)
# A member list names a registration, not only a layout in memory.
REGISTRATION = re.compile(r"(serializ|registered|registration|type description|meta description)", re.I)
TYPE_LIKE = re.compile(r"^(?:(?:unsigned |signed )?(?:bool|char|short|int|long|long long|float|double)"
                       r"|[A-Z][\w:]*(?:<[\w:<>,* ]*>)?)$")
NOT_A_HOLDER = {"String", "Symbol", "Flags", "Part"}
TYPE_TOKEN = re.compile(r"`(?!Baseclass_)([A-Z][\w:]*(?:<[^`]*>)?)`")
IDENT = re.compile(r"[A-Za-z_0-9]")


def normalise(t):
    t = t.strip().strip("`").strip()
    out = []
    for i, c in enumerate(t):
        if c.isspace():
            prev = out[-1] if out else ""
            nxt = t[i + 1] if i + 1 < len(t) else ""
            if prev and nxt and IDENT.match(prev) and IDENT.match(nxt) and not nxt.isspace():
                out.append(" ")
            continue
        out.append(c)
    return "".join(out)


PROSE_TYPES = {"32-bit signed": "int", "int32": "int"}


def clean_type(cell):
    cell = cell.strip()
    for prose, name in PROSE_TYPES.items():
        if cell.startswith(prose):
            return name
    m = re.match(r"`([^`]+)`", cell)
    if m:
        return normalise(m.group(1))
    cell = re.split(r"[;(,:]", cell)[0]
    return normalise(cell)


def clean_name(cell):
    m = re.search(r'[`"]([A-Za-z_][\w:]*)[`"]', cell)
    return m.group(1) if m else None


def clean_flags(cell):
    m = re.match(r"\s*(0x[0-9a-fA-F]+|\d+)", cell or "")
    if not m:
        return 0 if (cell or "").strip() in ("-", "", "none") else None
    return int(m.group(1), 0)


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def parse_table(lines, i):
    """[(class or None, rows)]: a table with a class column holds several
    classes, a row with an empty class cell continuing the one above."""
    header = [c.lower() for c in cells(lines[i])]
    name_col = next((k for k, h in enumerate(header)
                     if h in ("member", "serialized name", "name", "field")), None)
    type_col = next((k for k, h in enumerate(header) if h.startswith("type")), None)
    flag_col = next((k for k, h in enumerate(header) if h in ("member flags", "flags")), None)
    class_col = next((k for k, h in enumerate(header) if h == "class"), None)
    if name_col is None or type_col is None:
        return []
    groups = [(None, [])]
    j = i + 2
    while j < len(lines) and lines[j].startswith("|"):
        c = cells(lines[j])
        j += 1
        if len(c) <= max(name_col, type_col):
            continue
        if class_col is not None and c[class_col]:
            groups.append(([normalise(t) for t in TYPE_TOKEN.findall(c[class_col])], []))
        name = clean_name(c[name_col])
        if not name:
            continue
        flags = clean_flags(c[flag_col]) if flag_col is not None and flag_col < len(c) else None
        groups[-1][1].append((name, clean_type(c[type_col]), flags))
    out = []
    for classes, rows in groups:
        for cls in classes or [None]:
            if keep(rows):
                out.append((cls, keep(rows)))
    return out


def keep(rows):
    """Rows that name a member and a type (prose and statics dropped)."""
    rows = [(n, n[len("Baseclass_"):] if n.startswith("Baseclass_") and not TYPE_LIKE.match(t) else t, f)
            for n, t, f in rows]
    rows = [(n, t or "-", f) for n, t, f in rows]
    return [r for r in rows
            if (r[1] == "-" or TYPE_LIKE.match(r[1])) and not r[0].startswith("MetaOperation")
            and ("::" not in r[0] or r[0].startswith("Baseclass_"))]


INLINE_TOKEN = re.compile(r'[`"]([A-Za-z_][\w:]*)[`"]|\(((?:[^()]|\([^()]*\))*)\)')
# The list ends with its sentence.
SENTENCE_END = re.compile(r'(?<=[)"`])\.(\s|$)')


def parse_inline(text):
    """`a` (T), "b", "c" (U): names without a type of their own share the next one."""
    end = SENTENCE_END.search(text)
    if end:
        text = text[:end.start()]
    rows, pending = [], []
    for m in INLINE_TOKEN.finditer(text):
        if m.group(1) is not None:
            pending.append(m.group(1))
        elif pending:
            t = clean_type(m.group(2))
            rows.extend((n, t, None) for n in pending)
            pending = []
    # Names the text gives without a type: the type is not checked ("-").
    rows.extend((n, "", None) for n in pending if re.match(r"(m[A-Za-z]|Baseclass_)", n))
    return keep(rows)


def main(paths):
    found = {}
    order = []
    for path in paths:
        lines = open(path, encoding="utf-8").read().split("\n")
        for i, line in enumerate(lines):
            if line.startswith("|") or not TRIGGERS.search(line) or not REGISTRATION.search(line):
                continue
            if "without members" in line:
                continue
            owner = TYPE_TOKEN.search(line)
            if line.startswith("- ") and not TYPE_TOKEN.match(line[2:]):
                # A list item: the type is the one the list is about.
                owner = None
                for k in range(i - 1, max(i - 9, -1), -1):
                    m = TYPE_TOKEN.match(lines[k]) or TYPE_TOKEN.match(lines[k][2:])
                    if m:
                        owner = m
                        break
            k = i - 1
            while not owner and k >= 0 and i - k <= 4:
                if lines[k].strip() and not lines[k].startswith("|"):
                    owner = TYPE_TOKEN.search(lines[k])
                k -= 1
            if not owner:
                continue
            cls = normalise(owner.group(1))
            if cls in NOT_A_HOLDER or "<T>" in cls or cls.startswith(("Ptr<", "MetaOperation")):
                continue
            j = i + 1
            while j < len(lines) and not lines[j].strip():
                j += 1
            tail = line[TRIGGERS.search(line).end():]
            colon, first = tail.find(":"), tail.find("(")
            if colon >= 0 and (first < 0 or colon < first):
                tail = tail[colon + 1:]
            # The list the sentence itself gives comes first; else the table after it.
            inline = parse_inline(tail)
            groups = [(None, inline)] if len(inline) >= 2 else []
            if not groups and j < len(lines) and lines[j].startswith("|"):
                groups = parse_table(lines, j)
            if not groups:
                groups = [(None, inline)]
            for named, rows in groups:
                c = named or cls
                if not rows:
                    continue
                if c not in found:
                    order.append(c)
                if c not in found or len(rows) > len(found[c]):
                    found[c] = rows
    out = sys.stdout
    out.write("# class\tposition\tmember\ttype\tflags\n")
    for cls in order:
        for n, (name, typ, flags) in enumerate(found[cls], 1):
            f = "-" if flags is None else "0x%x" % flags
            out.write("%s\t%d\t%s\t%s\t%s\n" % (cls, n, name, typ, f))


if __name__ == "__main__":
    main(sys.argv[1:])
