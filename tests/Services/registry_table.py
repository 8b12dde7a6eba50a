#!/usr/bin/env python3
"""Extracts the registered member lists of the engine's types from design text.

usage: registry_table.py TEXT.md... > registered_members.tsv

The forms taken, in every text given:
- a sentence that speaks of a registration (serialized, registered, type or
  meta description) and gives a type's members in order: an inline list of
  `name` (T), "name" T, "name" (type `T`, member flag 0x1), names sharing
  "both"/"all" T, or a table after it with member and type columns (and, where
  it has one, a class column, each class's rows together), or a bulleted list;
- "members above" after a member table; "the serialized order is ...";
- "`X` (registered ...): `a` (T) and `b` (T)";
- enumerations registered alike and listed in a table of their values;
- a class's table in a section whose lead sentence says the tables give the
  members of each class in the order of its type description.
A list that says it is in order wins over one that only names the members;
the sentence forms of the first pass were reviewed by hand and keep their
lists. The type is normalised (blanks only between two identifier
characters), "-" when the text gives none; flags in hex or "-". Output, one
member a line: class, position, member, type, flags.
Run once; the output is committed and reviewed by hand.
"""
import os
import re
import sys

TRIGGERS = re.compile(
    r"(serialized members|members,? in (this |serialized )?order|members in serialized order"
    r"|serialized name)", re.I)
# A member list names a registration, not only a layout in memory.
REGISTRATION = re.compile(r"(serializ|registered|registration|type description|meta description)", re.I)
TYPE_LIKE = re.compile(r"^(?:(?:unsigned |signed )?(?:bool|char|short|int|long|long long|float|double)"
                       r"|[A-Z][\w:]*(?:<[\w:<>,* ]*>)?)$")
NOT_A_HOLDER = {"String", "Symbol", "Flags"}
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
            named = [normalise(t) for t in TYPE_TOKEN.findall(c[class_col])]
            if named != groups[-1][0]:   # a repeated class cell continues its class
                groups.append((named, []))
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


BUILTIN = re.compile(r"(?:unsigned |signed )?(?:long long|bool|char|short|int|long|float|double)\b")
# A bare type after a name: a built-in, or a class name with its arguments.
BARE_TYPE = re.compile(r"\s*(?:type\s+)?`?((?:unsigned |signed )?(?:long long|bool|char|short|int|long|float|double)\b"
                       r"|[A-Z][\w:]*)")
MEMBER_NAME = re.compile(r"^(?:Baseclass_[\w:]+|m[A-Z_]\w*|m[a-z]{1,2}[A-Z]\w*|left|right|top|bottom|min|max)$")
FLAG_WORDS = re.compile(r"\s*(?:,\s*|\s)(?:with\s+)?(?:the\s+)?(?:base-class\s+)?member flags?\s+(0x[0-9a-fA-F]+)")
SHARED_TYPE = re.compile(r"\s*,?\s*(?:both|each|all)\s+(?:an?\s+)?((?:unsigned |signed )?(?:long long|bool|char|short|int|long|float|double)\b|`[^`]+`)")


def angle_tail(text, at):
    """The template arguments that open at text[at] ('<'), or ''."""
    if at >= len(text) or text[at] != "<":
        return ""
    depth = 0
    for k in range(at, len(text)):
        depth += {"<": 1, ">": -1}.get(text[k], 0)
        if depth == 0:
            return text[at:k + 1]
    return ""


def parse_items(text):
    """Members a sentence lists: `a` (T), "b" T, "c" (type `U`, member flag 0x1),
    "d" and "e", both int. Names without a type are kept with "-"."""
    # "the rotation (`Quaternion`, member "mRot")": the member with its type.
    text = re.sub(r'\(`([^`]+)`, member "([A-Za-z_]\w*)"\)', r'"\2" (`\1`)', text)
    end = SENTENCE_END.search(text)
    if end:
        text = text[:end.start()]
    depth = 0
    for k, ch in enumerate(text):
        depth += {"(": 1, ")": -1}.get(ch, 0)
        if depth < 0 or depth == 0 and ch == ";":
            text = text[:k]
            break
    stop = re.search(r"\b(and )?(installs|carries|uses|creates|overrides)\b", text)
    if stop:
        text = text[:stop.start()]
    rows = []
    pending = []
    pos = 0
    name_re = re.compile(r'[`"]([A-Za-z_][\w:]*)[`"]')
    while True:
        m = name_re.search(text, pos)
        if not m:
            break
        name = m.group(1)
        pos = m.end()
        if not MEMBER_NAME.match(name):
            continue
        typ, flags = None, None
        rest = text[pos:]
        if rest.lstrip().startswith("("):
            open_at = pos + len(rest) - len(rest.lstrip())
            depth, k = 0, open_at
            while k < len(text):
                depth += {"(": 1, ")": -1}.get(text[k], 0)
                if depth == 0:
                    break
                k += 1
            inner = text[open_at + 1:k]
            pos = k + 1
            f = re.search(r"(?:flags?|flagged)\s+(0x[0-9a-fA-F]+)", inner)
            if f:
                flags = int(f.group(1), 16)
            elif "base-class" in inner or "base class" in inner:
                flags = 0x10
            inner = re.sub(r"^\s*(type|both|each|all)\s+", "", inner)
            t = clean_type(inner)
            if TYPE_LIKE.match(t):
                typ = t
        else:
            b = BARE_TYPE.match(rest)
            if b and not rest.lstrip().startswith(("and", "or")):
                t = b.group(1)
                k = pos + b.end()
                t += angle_tail(text, k)
                k += len(angle_tail(text, k))
                if TYPE_LIKE.match(normalise(t)) and t not in ("Registered", "Its", "The"):
                    typ = normalise(t)
                    pos = k
        if typ is None:
            pending.append(name)
            sh = SHARED_TYPE.match(text, pos)
            if sh:
                t = clean_type(sh.group(1))
                rows.extend((n, t, None) for n in pending)
                pending = []
                pos = sh.end()
            continue
        fw = FLAG_WORDS.match(text, pos)
        if fw:
            flags = int(fw.group(1), 16)
            pos = fw.end()
        rows.extend((n, typ, flags) for n in pending)
        pending = []
        rows.append((name, typ, flags))
    rows.extend((n, "", None) for n in pending)
    return keep(rows)


# A sentence that gives a type's registered members.
REGISTERS = re.compile(r"(registered|registration|type description|meta description|description lists|description order"
                       r"|value type with"
                       r"|serialized members|members serialized|serialized order|described members"
                       r"|registered members)", re.I)
MEMBER_WORD = re.compile(r"\bmembers?\b", re.I)
NOT_MEMBERS = re.compile(r"(without members|no members|not registered members|registers no members"
                         r"|with no members|has no members|members of the families|members of the family"
                         r"|members are (?:declared|not)|fields, in)", re.I)
# Names of operations and glue a sentence may mention before its type.
OPERATION = re.compile(r"(Get|Set|Compute|Duplicate|Scaled|Script|Create|Perform|Load|Handle<|MetaClass)")
HEAD_TYPE = re.compile(r"^(?:- )?(?:\*\*)?`(?!Baseclass_)([A-Z][\w:]*(?:<[^`]*>)?)`")


def sentences(line):
    """The sentences of a paragraph line, with their offsets."""
    out, start = [], 0
    for m in re.finditer(r"(?<=[a-z0-9)\]\"`])\.\s+(?=[A-Z\"`(])", line):
        out.append(line[start:m.start() + 1])
        start = m.end()
    out.append(line[start:])
    return out


def owner_before(lines, i, limit=30):
    """The type a paragraph or its section is about: the last line before i
    that starts with a type in backticks, within the Part."""
    for k in range(i, max(i - limit, -1), -1):
        if lines[k].startswith("#"):
            return None
        m = HEAD_TYPE.match(lines[k])
        if m:
            return m.group(1)
    return None


def table_after(lines, i):
    j = i + 1
    while j < len(lines) and not lines[j].strip():
        j += 1
    return j if j < len(lines) and lines[j].startswith("|") else None


def bullets_after(lines, i):
    """`- \`name\` (T): ...` items right after line i."""
    rows = []
    j = i + 1
    while j < len(lines) and not lines[j].strip():
        j += 1
    while j < len(lines) and lines[j].startswith("- "):
        m = re.match(r'- [`"]([A-Za-z_][\w:]*)[`"]\s*(\((?:[^()]|\([^()]*\))*\))?', lines[j])
        if not m or not MEMBER_NAME.match(m.group(1)):
            break
        rows.extend(parse_items(lines[j][2:m.end()]) or [(m.group(1), "-", None)])
        j += 1
    return keep(rows)


def table_before(lines, i):
    """The start of the member table that ends just above line i."""
    j = i - 1
    while j >= 0 and not lines[j].strip():
        j -= 1
    end = j
    while j >= 0 and lines[j].startswith("|"):
        j -= 1
    return j + 1 if end > j else None


def sentence_forms(paths, add):
    """Every other sentence, bulleted list and table that gives members."""
    for path in paths:
        lines = open(path, encoding="utf-8").read().split("\n")
        for i, line in enumerate(lines):
            if line.startswith(("|", "#")) or not line.strip():
                continue
            parts = sentences(line)
            for k_sent, sent in enumerate(parts):
                last = k_sent == len(parts) - 1
                if re.search(r"\bserialized order is\b", sent):
                    sent = sent.replace("serialized order is", "serialized order, members", 1)
                if not MEMBER_WORD.search(sent) or not REGISTERS.search(sent) and not ((REGISTERS.search(line) or re.search(r"\bdescription\b", line)) and re.search(
                        r"(?i)(in (this|that|the same) order|in order|one member|two members|members \S+ and)", sent)) \
                        and not re.match(r"`[A-Z][^`]*` members, in order", sent) \
                        and not (sent.strip() in ("Members:", "Its members:") and REGISTERS.search(line)):
                    continue
                if NOT_MEMBERS.search(sent) or NOT_MEMBERS.search(line):
                    continue
                first = MEMBER_WORD.search(sent)
                # A base the sentence names is not the type it describes.
                head = re.sub(r"\bbase `[^`]*`", "", sent[:first.start()])
                m = TYPE_TOKEN.search(head)
                cls = normalise(m.group(1)) if m else None
                if not cls and re.match(r"(The (two|three|four)|Each|Every|Both)\b", sent.strip()):
                    continue   # about several types at once
                if not cls:
                    # The paragraph's type, not an operation it names.
                    for m in TYPE_TOKEN.finditer(line[:line.find(sent)]):
                        if not OPERATION.match(m.group(1)):
                            cls = normalise(m.group(1))
                            break
                if not cls:
                    cls = owner_before(lines, i)
                    cls = normalise(cls) if cls else None
                if not cls:
                    # A table with a class column names its own classes.
                    groups = parse_table(lines, table_after(lines, i)) \
                        if line.rstrip().endswith(":") and table_after(lines, i) is not None else []
                    for named, rs in groups:
                        if named:
                            add(named, rs)
                    continue
                tail = sent[first.end():]
                of = re.match(r"\s+of\s+`([A-Z][\w:]*(?:<[^`]*>)?)`", tail)
                if of:
                    cls = normalise(of.group(1))
                    tail = tail[of.end():]
                # A sentence that opens a table: the table gives the members (an
                # earlier sentence of the line only when it lists none itself).
                opens_table = line.rstrip().endswith(":") and table_after(lines, i) is not None
                groups = parse_table(lines, table_after(lines, i)) \
                    if opens_table and (last or not parse_items(tail)) else []
                if groups:
                    for named, rs in groups:
                        add(named or cls, rs)
                    continue
                rows = parse_items(tail)
                count = re.search(r"\b(one|single|only|two|three|four|five) (registered |described )?members?\b", sent)
                if count:
                    rows = rows[:{"one": 1, "single": 1, "only": 1, "two": 2, "three": 3, "four": 4,
                                  "five": 5}[count.group(1)]]
                if rows:
                    add(cls, rows, bool(re.search(r"\border\b", sent)) or len(rows) == 1)
                    continue
                if "above" in sent:
                    t = table_before(lines, i)
                    if t is not None:
                        for named, rs in parse_table(lines, t):
                            add(named or cls, rs)
                    continue
                if sent.rstrip().endswith(":") or last:
                    t = table_after(lines, i)
                    if t is not None:
                        for named, rs in parse_table(lines, t):
                            add(named or cls, rs)
                        continue
                    add(cls, bullets_after(lines, i))
        # Enumerations registered alike, listed in a table of their values: the
        # value "mVal" (an int) and the base the sentence names.
        for i, line in enumerate(lines):
            if not re.search(r"(each registered as an enum type|enumerations are registered value types)", line):
                continue
            t = table_after(lines, i)
            j = t + 2 if t is not None else len(lines)
            while j < len(lines) and lines[j].startswith("|"):
                for name in TYPE_TOKEN.findall(cells(lines[j])[0]):
                    add(normalise(name), [("mVal", "int", None), ("Baseclass_EnumBase", "EnumBase", None)])
                j += 1
        # "`X` (registered ...): `a` (T) and `b` (T)": a registered record's members.
        for i, line in enumerate(lines):
            m = re.match(r"`([A-Z][\w:]*(?:<[^`]*>)?)` \(registered[^()]*(?:\([^()]*\)[^()]*)*\): (.*)", line)
            h = re.match(r"`([A-Z][\w:]*(?:<[^`]*>)?)` \(registered[^:]*:$", line.rstrip())
            if h and table_after(lines, i) is not None:
                for named, rs in parse_table(lines, table_after(lines, i)):
                    add(named or normalise(h.group(1)), rs)
                continue
            # Only where every name carries its own type.
            if m and not re.search(r'`m\w+`(?! \()', m.group(2)):
                rows = parse_items(m.group(2))
                if rows:
                    add(normalise(m.group(1)), rows)
        # A table introduced by its class ("`X` (what it is):") in a section
        # whose lead sentence says the tables give the type descriptions' members.
        for i, line in enumerate(lines):
            if not line.startswith("|") or i and lines[i - 1].startswith("|"):
                continue
            k = i - 1
            while k >= 0 and not lines[k].strip():
                k -= 1
            m = HEAD_TYPE.match(lines[k]) if k >= 0 else None
            if not m or not lines[k].rstrip().endswith(":"):
                continue
            lead = "\n".join(lines[max(k - 40, 0):k + 1])
            if not re.search(r"members of each class, in the order of its type description", lead, re.I):
                continue
            for named, rs in parse_table(lines, i):
                add(named or normalise(m.group(1)), rs)


def first_forms(paths, add):
    """Sentences that say a list is a registration's members in order."""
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
                add(named or cls, rows)


def record_forms(paths, found, add):
    """"`X`: `a` (T), `b` (T) ...": a record's fields, taken as its registered
    members where X is the type of a member the table has (a record stored
    inside a registered one) and every name carries its own type."""
    used = " ".join(t for rows in found.values() for _, t, _ in rows)
    for path in paths:
        for line in open(path, encoding="utf-8").read().split("\n"):
            for sent in sentences(line):
                m = re.match(r"`([A-Z][\w:]*(?:<[^`]*>)?)`: (`m.*)", sent)
                if not m or re.search(r'`m\w+`(?! \()', m.group(2)):
                    continue
                cls = normalise(m.group(1))
                if cls in found or not re.search(r"(^|[<, ])" + re.escape(cls) + r"($|[>, ])", used):
                    continue
                rows = parse_items(m.group(2))
                if rows:
                    add(cls, rows)


def main(paths):
    found = {}
    order = []

    ordered = {}

    def add(c, rows, in_order=True):
        if not c or not rows or c in NOT_A_HOLDER or "<T>" in c or c.startswith(("Ptr<", "MetaOperation")):
            return
        if OPERATION.match(c):
            return   # an operation the sentence is about, or a family's glue
        if not c.split("::")[-1][:1].isupper() or c.split("::")[-1].startswith("ms") or re.search(r"<[A-Z](,|>)", c):
            return   # a static, or a family's placeholder arguments
        seen = set()
        rows = [r for r in rows if not (r[0] in seen or seen.add(r[0]))]
        if os.environ.get("REGISTRY_TABLE_TRACE"):
            sys.stderr.write("%s %s\n" % (c, (sys._getframe(1).f_locals.get("i") or sys._getframe(2).f_locals.get("i"), os.path.basename(sys._getframe(2).f_locals.get("path") or ""))))
        if c not in found:
            order.append(c)
        # A list that says it is in order wins over one that only names the members.
        if c not in found or (in_order, len(rows)) > (ordered[c], len(found[c])):
            found[c] = rows
            ordered[c] = in_order

    first_forms(paths, add)
    first = set(found)

    def add_new(c, rows, in_order=True):
        # The first forms were reviewed by hand: a class they give keeps their list.
        if c not in first:
            add(c, rows, in_order)

    sentence_forms(paths, add_new)
    record_forms(paths, found, add_new)
    out = sys.stdout
    out.write("# class\tposition\tmember\ttype\tflags\n")
    for cls in order:
        for n, (name, typ, flags) in enumerate(found[cls], 1):
            f = "-" if flags is None else "0x%x" % flags
            out.write("%s\t%d\t%s\t%s\t%s\n" % (cls, n, name, typ, f))


if __name__ == "__main__":
    main(sys.argv[1:])
