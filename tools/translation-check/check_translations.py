#!/usr/bin/env python3
"""Checks that every text key the program looks up is in the translation table.

Keys are found in the sources where the translation context and the text id are literals:

QML and JavaScript
  * a `Translator { id: tr; translationClassName: "Context" }` (or `TranslatorProxy` with
    `proxyClassName`) and calls `tr.txt("Id", "Default text", ...)` (also tip, msg, alt);
  * calls `translationEngine.txt("Context", "Id", "Default text", ...)`.
C++
  * calls `txt(QStringLiteral("Context"), QStringLiteral("Id"), QStringLiteral("Default"))`
    (also tip, msg, alt; with or without QStringLiteral/QLatin1String);
  * calls of the message-table helpers `translatedErrorMessage("Id", "Default")` (message kind)
    and `translatedTermText("Id", "Default")` (text kind) of the TranslationHelper context;
  * brace tables preceded by a comment `// translation-table: <Txt|Tip|Msg|Alt> <Context>`: each
    `{ ... }` entry up to the closing `};` whose last two strings are the text id and its default text.

The key of a text is "<Context>.<Kind>.<Id>". A key that is missing from the table fails the check,
and so does a table whose English column (ENG_USA) differs from the default text in the code
(after the table's \\n and \\t escapes are resolved), unless the code uses several default texts
for the key and the table has one of them. Lookups with computed ids are not checked.

Every other language column must have a text for every key, with the same placeholders ({0}, {1}, ...)
and the same leading and trailing line breaks as the English text; the error-code suffix must end with
"0x", since the code is appended to it.

Texts that read wrongly in use:
  * a count: an English text that puts a number before a plural noun ("{0} files on the card", "{0} of
    the selected files are") reads "1 files" for one. It needs its one-form: the key with "One" appended
    (SelectedFileCount, SelectedFileCountOne) or the key without its plural "s" (...Photos, ...Photo);
    or the label form ("Files on the card: {0}"). A key that names its range ("MoreThanOne...") is only
    shown for more than one. Every "One" key has its many-form, and a one-form's English text puts no
    number before a plural noun.
  * a button named as a sentence's subject: in a box that asks, a sentence after the question that
    begins with a bare button name ("No removes the project.") reads as a negation in most languages;
    so does a button name followed by a verb ("Cancel stops the download."). Name the button in
    quotes ("Choose \"No\" to remove...").
  * buttons shown side by side (the photo editor's Undo, Redo, Templates, Cancel and Save) carry different words
    in every language, and Undo and Redo share no word stem with Cancel ("Annuler" twice, "Отменить"
    beside "Отмена").

Typography of each column:
  * quotation marks: each column quotes with its own marks (DEU „…“, POL „…”, SLV »…«, FRA «…», ...,
    straight quotes where the column has always used them), opened and closed in pairs; markup such as
    <font color='#D3DF3E'> is not text and may hold any quotes;
  * an ellipsis that ends a sentence follows its last word without a space ("Kamera robi zdjęcie…");
  * French sets a non-breaking space (U+00A0) before ? : ! ; and inside « », so that the sign never
    starts a line of its own (not in markup, addresses or times such as 12:30).
"""

import argparse
import os
import re
import sys
from collections import defaultdict

SEPARATOR = "\u2194"
ENGLISH = "ENG_USA"
HELPER_CONTEXT = "Halvorstead.Peerscope.App.TranslationHelper"
KINDS = {"txt": "Txt", "tip": "Tip", "msg": "Msg", "alt": "Alt"}
HELPERS = {"translatedErrorMessage": "Msg", "translatedTermText": "Txt"}
SOURCE_DIRS = ("app", "libraries")
QML_SUFFIXES = (".qml", ".js")
CPP_SUFFIXES = (".cpp", ".h", ".hpp", ".cc")
SKIP_DIRS = {"build", ".git", "__pycache__", "node_modules"}


class Lookup:
    def __init__(self, key, default, where):
        self.key = key
        self.default = default  # None when the default text is not one literal
        self.where = where


# String literals -----------------------------------------------------------------------------

JS_STRING = r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\''
CPP_STRING = r'"(?:[^"\\\n]|\\.)*"'
CPP_WRAPPED = (r'(?:(?:QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8|u8)?\s*\(?\s*)'
               r'((?:' + CPP_STRING + r'\s*)+)\)?')

_SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", "'": "'", '"': '"', "0": "\0",
                   "b": "\b", "f": "\f", "v": "\v"}


def unescape(body):
    """Resolves the backslash escapes of a JS or C++ string literal's body."""
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\" or i + 1 >= len(body):
            out.append(c)
            i += 1
            continue
        n = body[i + 1]
        if n == "u" and re.match(r"[0-9a-fA-F]{4}", body[i + 2:i + 6]):
            out.append(chr(int(body[i + 2:i + 6], 16)))
            i += 6
        elif n == "x" and re.match(r"[0-9a-fA-F]{2}", body[i + 2:i + 4]):
            out.append(chr(int(body[i + 2:i + 4], 16)))
            i += 4
        else:
            out.append(_SIMPLE_ESCAPES.get(n, n))
            i += 2
    return "".join(out)


def literal_value(text):
    """The value of one literal, or of adjacent C++ literals ("a" "b")."""
    parts = re.findall(CPP_STRING + "|" + r"'(?:[^'\\\n]|\\.)*'", text)
    return "".join(unescape(p[1:-1]) for p in parts)


def line_of(text, pos):
    return text.count("\n", 0, pos) + 1


# QML and JavaScript ---------------------------------------------------------------------------

def matching_brace(text, open_pos):
    depth = 0
    i = open_pos
    while i < len(text):
        c = text[i]
        if c in "\"'":
            m = re.match(JS_STRING, text[i:])
            i += len(m.group(0)) if m else 1
            continue
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return i
        i += 1
    return len(text)


def qml_translators(text):
    contexts = {}
    for m in re.finditer(r"\b(Translator|TranslatorProxy)\s*\{", text):
        end = matching_brace(text, m.end() - 1)
        block = text[m.end():end]
        ident = re.search(r"\bid\s*:\s*(\w+)", block)
        prop = "translationClassName" if m.group(1) == "Translator" else "proxyClassName"
        context = re.search(r"\b" + prop + r"\s*:\s*(" + JS_STRING + r")", block)
        if ident and context:
            contexts[ident.group(1)] = literal_value(context.group(1))
    return contexts


def default_after(text, pos):
    """The default text that starts at pos when it is one literal not continued by '+'."""
    m = re.match(r"\s*,\s*(" + JS_STRING + r")\s*([,)+])", text[pos:])
    if not m:
        return None
    if m.group(2) == "+":
        return None
    return literal_value(m.group(1))


def scan_qml(path, text, lookups):
    contexts = qml_translators(text)
    call = re.compile(r"\b(\w+)\.(txt|tip|msg|alt)\(\s*(" + JS_STRING + r")")
    for m in call.finditer(text):
        obj, kind, first = m.group(1), m.group(2), literal_value(m.group(3))
        where = "%s:%d" % (path, line_of(text, m.start()))
        if obj in contexts:
            key = "%s.%s.%s" % (contexts[obj], KINDS[kind], first)
            lookups.append(Lookup(key, default_after(text, m.end()), where))
        elif obj == "translationEngine":
            second = re.match(r"\s*,\s*(" + JS_STRING + r")", text[m.end():])
            if second:
                key = "%s.%s.%s" % (first, KINDS[kind], literal_value(second.group(1)))
                lookups.append(Lookup(key, default_after(text, m.end() + second.end()), where))


# C++ ------------------------------------------------------------------------------------------

def strip_cpp_comments(text):
    """Blanks comments (keeping line numbers and table markers) so that their strings are not read."""
    def keep(m):
        s = m.group(0)
        if s.startswith("//") and "translation-table:" in s:
            return s
        return re.sub(r"[^\n]", " ", s)
    return re.sub(r"//[^\n]*|/\*.*?\*/|" + CPP_STRING, lambda m: m.group(0) if m.group(0).startswith('"') else keep(m),
                  text, flags=re.S)


def scan_cpp(path, text, lookups):
    text = strip_cpp_comments(text)
    direct = re.compile(r"\b(txt|tip|msg|alt)\(\s*" + CPP_WRAPPED + r"\s*,\s*" + CPP_WRAPPED +
                        r"\s*,\s*" + CPP_WRAPPED + r"\s*[,)]")
    for m in direct.finditer(text):
        key = "%s.%s.%s" % (literal_value(m.group(2)), KINDS[m.group(1)], literal_value(m.group(3)))
        lookups.append(Lookup(key, literal_value(m.group(4)), "%s:%d" % (path, line_of(text, m.start()))))

    helper = re.compile(r"\b(" + "|".join(HELPERS) + r")\(\s*" + CPP_WRAPPED + r"\s*,\s*" + CPP_WRAPPED + r"\s*\)")
    for m in helper.finditer(text):
        key = "%s.%s.%s" % (HELPER_CONTEXT, HELPERS[m.group(1)], literal_value(m.group(2)))
        lookups.append(Lookup(key, literal_value(m.group(3)), "%s:%d" % (path, line_of(text, m.start()))))

    marker = re.compile(r"//\s*translation-table:\s*(Txt|Tip|Msg|Alt)\s+(\S+)")
    for m in marker.finditer(text):
        start = text.find("{", m.end())
        if start < 0:
            continue
        end = matching_brace(text, start)
        body = text[start + 1:end]
        for entry in re.finditer(r"\{([^{}]*)\}", body):
            strings = re.findall(r"((?:" + CPP_STRING + r"\s*)+)", entry.group(1))
            if len(strings) < 2:
                continue
            key = "%s.%s.%s" % (m.group(2), m.group(1), literal_value(strings[-2]))
            where = "%s:%d" % (path, line_of(text, start + 1 + entry.start()))
            lookups.append(Lookup(key, literal_value(strings[-1]), where))


# Table and check ------------------------------------------------------------------------------

def read_table(path, problems):
    rows = {}
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    if not lines or not lines[0].rstrip(b"\r"):
        problems.append("%s: empty table" % path)
        return None, rows
    header = lines[0].rstrip(b"\r\n").decode("utf-8").split(SEPARATOR)
    if header[0] != "Keys":
        problems.append("%s:1: the header does not begin with \"Keys\"" % path)
        return None, rows
    locales = header[1:]
    if ENGLISH not in locales:
        problems.append("%s:1: no %s column" % (path, ENGLISH))
        return None, rows
    for number, raw in enumerate(lines[1:], start=2):
        line = raw.rstrip(b"\r\n")
        if not line:
            continue
        try:
            columns = line.decode("utf-8").split(SEPARATOR)
        except UnicodeDecodeError:
            problems.append("%s:%d: not UTF-8" % (path, number))
            continue
        key = columns[0]
        if not key:
            continue
        if key != key.strip():
            problems.append("%s:%d: key with surrounding blanks: %r" % (path, number, key))
        if len(columns) - 1 != len(locales):
            problems.append("%s:%d: %s has %d texts for %d languages" % (path, number, key, len(columns) - 1, len(locales)))
        if key in rows:
            problems.append("%s:%d: %s is in the table twice" % (path, number, key))
        rows[key] = columns[1:]
    return locales, rows


PLACEHOLDER = re.compile(r"\{\d+\}")
ERROR_CODE_KEY = HELPER_CONTEXT + ".Msg.ErrorCode"


def edge_breaks(text):
    """The line breaks a text starts and ends with: the layout of a message depends on them."""
    return (len(text) - len(text.lstrip("\n")), len(text) - len(text.rstrip("\n")))


def english_rows(locales, rows):
    """Each key in order with its row and English text; keys without an English text are left out."""
    english = locales.index(ENGLISH)
    for key in sorted(rows):
        row = rows[key]
        if english < len(row):
            yield key, row, table_text(row[english])


def check_translations(locales, rows, problems):
    """Every language has a text for every key, with the English text's placeholders and edge breaks."""
    english = locales.index(ENGLISH)
    for key, row, source in english_rows(locales, rows):
        wanted = sorted(PLACEHOLDER.findall(source))
        for index, locale in enumerate(locales):
            if index == english or index >= len(row):
                continue
            text = table_text(row[index])
            if not text.strip():
                problems.append("%s: no %s text" % (key, locale))
                continue
            if sorted(PLACEHOLDER.findall(text)) != wanted:
                problems.append("%s: the %s text has the placeholders %s, the English one %s"
                                % (key, locale, sorted(PLACEHOLDER.findall(text)), wanted))
            if edge_breaks(text) != edge_breaks(source):
                problems.append("%s: the %s text begins or ends with other line breaks than the English one"
                                % (key, locale))
            if key == ERROR_CODE_KEY and not text.rstrip().endswith("0x"):
                problems.append("%s: the %s text must end with \"0x\", the code follows it" % (key, locale))


# Texts that read wrongly in use ----------------------------------------------------------------

ONE_SUFFIX = "One"
RANGE_NAMED = "MoreThanOne"
# The things this program counts; a number right before one of these words (or "{0} of the ...") is a count.
PLURAL_NOUNS = ("files", "photos", "videos", "projects", "surveys", "items", "images", "objects", "templates",
                "folders", "systems", "errors", "alarms", "minutes", "seconds", "hours", "days")
COUNT = re.compile(r"\{\d+\}\s+(?:of\s+the\s+(?:\w+\s+)?\w+|(?:\w+\s+)?(?:" + "|".join(PLURAL_NOUNS) + r"))\b")


def one_form_keys(key):
    """The keys that may hold the one-form of the count text under key."""
    keys = [key + ONE_SUFFIX]
    if key.endswith("s"):
        keys.append(key[:-1])
    return keys


def check_counts(locales, rows, problems):
    for key, _, source in english_rows(locales, rows):
        if key.endswith(ONE_SUFFIX):
            many = key[:-len(ONE_SUFFIX)]
            if many not in rows:
                problems.append("%s: the one-form has no many-form %s" % (key, many))
            if COUNT.search(source):
                problems.append("%s: the one-form puts a number before a plural: %r" % (key, source))
            continue
        if not COUNT.search(source) or RANGE_NAMED in key.rsplit(".", 1)[-1]:
            continue
        if not any(k in rows for k in one_form_keys(key)):
            problems.append("%s: %r reads wrongly for one: add the one-form %s, or use the label form "
                            "(\"Files: {0}\")" % (key, source, one_form_keys(key)[0]))


BUTTON_KEYS = ("Yes", "No", "OK", "Cancel")
BUTTON_AS_SUBJECT = re.compile(r"^(?:" + "|".join(BUTTON_KEYS) + r")\b(?!\s*[\"”])")
# "No removes the ...", "Cancel stops it": a button name, then a verb in the third person and its object.
BUTTON_WITH_VERB = re.compile(r"^(?:" + "|".join(BUTTON_KEYS) + r")\s+[a-z]+s\s+"
                              r"(?:the|a|an|this|these|it|them|all|your|its|every|each|any)\b")


def sentences(text):
    """The sentences of a text, each with whether a question came before it."""
    out = []
    asked = False
    for part in re.split(r"(?<=[.?!])\s+|\n+", text):
        part = part.strip()
        if part:
            out.append((part, asked))
            asked = asked or part.endswith("?")
    return out


def check_button_names(locales, rows, problems):
    for key, _, source in english_rows(locales, rows):
        parts = sentences(source)
        if len(parts) < 2 and not any(BUTTON_WITH_VERB.match(p) for p, _ in parts):
            continue  # the button's own caption, or a text that asks nothing
        for part, asked in parts:
            if BUTTON_WITH_VERB.match(part) or (asked and BUTTON_AS_SUBJECT.match(part)):
                problems.append("%s: %r names a button as the subject of a sentence; it reads as a negation "
                                "in most languages: name the button in quotes (Choose \"No\" to ...)" % (key, part))


PHOTO_EDITOR = "Halvorstead.Peerscope.App.PhotoEditorScreen.Txt."
# Buttons shown side by side: (the buttons, the ones that must not look like the last of them).
SIDE_BY_SIDE = [((PHOTO_EDITOR + "Undo", PHOTO_EDITOR + "Redo", PHOTO_EDITOR + "Templates", PHOTO_EDITOR + "Cancel",
                  PHOTO_EDITOR + "Save"),
                 (PHOTO_EDITOR + "Undo", PHOTO_EDITOR + "Redo"), PHOTO_EDITOR + "Cancel")]
STEM = 3


def stem(text):
    words = re.findall(r"\w+", text.casefold())
    return words[0][:STEM] if words else ""


def check_side_by_side(locales, rows, problems):
    for buttons, apart, cancel in SIDE_BY_SIDE:
        present = [k for k in buttons if k in rows]
        if len(present) < 2:
            continue
        for index, locale in enumerate(locales):
            texts = {k: table_text(rows[k][index]).strip() for k in present if index < len(rows[k])}
            seen = {}
            for k, text in texts.items():
                if text.casefold() in seen:
                    problems.append("%s and %s: the same %s text %r on buttons side by side"
                                    % (seen[text.casefold()], k, locale, text))
                seen.setdefault(text.casefold(), k)
            for k in apart:
                if k in texts and cancel in texts and texts[k].casefold() != texts[cancel].casefold() \
                        and stem(texts[k]) == stem(texts[cancel]):
                    problems.append("%s and %s: the %s texts %r and %r look alike on buttons side by side"
                                    % (k, cancel, locale, texts[k], texts[cancel]))


# Typography of each column ---------------------------------------------------------------------

# The quotation marks of each column, opening and closing. A column not listed is not checked.
QUOTES = {
    "ENG_USA": ('"', '"'), "DEU_D": ("\u201e", "\u201c"), "CES_CZ": ("\u201e", "\u201c"),
    "SLK_SK": ("\u201e", "\u201c"), "POL_PL": ("\u201e", "\u201d"), "HRV_HR": ("\u201e", "\u201d"),
    "HUN_H": ("\u201e", "\u201d"), "SLV_SLO": ("\u00bb", "\u00ab"), "SPA_E": ("\u00ab", "\u00bb"),
    "RUS_RUS": ("\u00ab", "\u00bb"), "FRA_F": ("\u00ab", "\u00bb"), "ITA_I": ('"', '"'),
    "NLD_NL": ('"', '"'), "DAN_DK": ('"', '"'), "TUR_TR": ('"', '"'),
}
QUOTE_MARKS = '"\u201e\u201c\u201d\u00ab\u00bb'
MARKUP = re.compile(r"<[^<>]*>")
NBSP = "\u00a0"
# Signs that take a non-breaking space before them, and marks that take one inside, per column.
SPACED_BEFORE = {"FRA_F": "?:!;"}
SPACED_INSIDE = {"FRA_F": ("\u00ab", "\u00bb")}
# An ellipsis that ends a sentence follows its last word without a space ("Waiting for video…"), in
# every column; one that stands for left-out words between two others ("a … b") keeps its spaces.
SPACED_ELLIPSIS = re.compile(r"\s(?:\u2026|\.\.\.)(?=$|\n|[\"\u201c\u201d\u00ab\u00bb)\]])")
# Not running text: markup, addresses and times ("12:30", "{0}:{1}").
NOT_PROSE = re.compile(r"<[^<>]*>|\b\w+://\S*|(?:\d|\{\d+\}):(?=\d|\{\d+\})")


def excerpt(text, pos):
    return text[max(0, pos - 20):pos + 12]


def check_quotes(locale, key, text, problems):
    opening, closing = QUOTES[locale]
    own = opening + closing
    depth = 0
    for m in re.finditer("[" + QUOTE_MARKS + "]", MARKUP.sub("", text)):
        mark = m.group(0)
        if mark not in own:
            problems.append("%s: the %s text quotes with %r; the column writes %s...%s: %r"
                            % (key, locale, mark, opening, closing, excerpt(m.string, m.start())))
            return
        if opening == closing:
            depth = 1 - depth
        elif mark == opening:
            depth += 1
        else:
            depth -= 1
            if depth < 0:
                break
        if depth > 1:
            break
    if depth != 0:
        problems.append("%s: the %s text does not open and close its quotation marks %s...%s in pairs"
                        % (key, locale, opening, closing))


def check_spacing(locale, key, text, problems):
    prose = NOT_PROSE.sub(lambda m: "x" * len(m.group(0)), text)
    before = SPACED_BEFORE.get(locale, "")
    opening, closing = SPACED_INSIDE.get(locale, ("", ""))
    for i, c in enumerate(prose):
        if c in before and i > 0 and prose[i - 1] not in NBSP + before:
            problems.append("%s: the %s text needs a non-breaking space (U+00A0) before %r: %r"
                            % (key, locale, c, excerpt(text, i)))
        elif c == opening and prose[i + 1:i + 2] != NBSP:
            problems.append("%s: the %s text needs a non-breaking space (U+00A0) after %r: %r"
                            % (key, locale, c, excerpt(text, i)))
        elif c == closing and prose[i - 1:i] != NBSP:
            problems.append("%s: the %s text needs a non-breaking space (U+00A0) before %r: %r"
                            % (key, locale, c, excerpt(text, i)))


def check_ellipsis(locale, key, text, problems):
    m = SPACED_ELLIPSIS.search(MARKUP.sub("", text))
    if m:
        problems.append("%s: the %s text sets a space before the ellipsis that ends it: %r"
                        % (key, locale, excerpt(m.string, m.start())))


def check_typography(locales, rows, problems):
    for key, row, _ in english_rows(locales, rows):
        for index, locale in enumerate(locales):
            if index >= len(row):
                continue
            text = table_text(row[index])
            check_ellipsis(locale, key, text, problems)
            if locale in QUOTES:
                check_quotes(locale, key, text, problems)
            if locale in SPACED_BEFORE or locale in SPACED_INSIDE:
                check_spacing(locale, key, text, problems)


def table_text(value):
    return value.replace("\\n", "\n").replace("\\t", "\t")


def collect(root):
    lookups = []
    for top in SOURCE_DIRS:
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("build"))
            for name in sorted(files):
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root)
                if name.endswith(QML_SUFFIXES):
                    with open(path, encoding="utf-8") as f:
                        scan_qml(rel, f.read(), lookups)
                elif name.endswith(CPP_SUFFIXES):
                    with open(path, encoding="utf-8", errors="replace") as f:
                        scan_cpp(rel, f.read(), lookups)
    return lookups


def check(root, table_path, verbose=False, out=sys.stdout):
    problems = []
    locales, rows = read_table(table_path, problems)
    if locales is None:
        for p in problems:
            print(p, file=out)
        return 1
    english = locales.index(ENGLISH)
    lookups = collect(root)

    by_key = defaultdict(list)
    for lookup in lookups:
        by_key[lookup.key].append(lookup)

    for key in sorted(by_key):
        uses = by_key[key]
        if key not in rows:
            problems.append("%s: missing from the table: %s" % (uses[0].where, key))
            continue
        defaults = {u.default for u in uses if u.default is not None}
        row = rows[key]
        text = table_text(row[english]) if english < len(row) else ""
        if defaults and text not in defaults:
            problems.append("%s: the English text of %s differs from the code:\n    code:  %r\n    table: %r"
                            % (uses[0].where, key, sorted(defaults)[0], text))

    check_translations(locales, rows, problems)
    check_counts(locales, rows, problems)
    check_button_names(locales, rows, problems)
    check_side_by_side(locales, rows, problems)
    check_typography(locales, rows, problems)

    for p in problems:
        print(p, file=out)
    if verbose:
        unused = sorted(set(rows) - set(by_key))
        print("%d lookups of %d keys checked; %d table rows not looked up by literal key" %
              (len(lookups), len(by_key), len(unused)), file=out)
        for key in unused:
            print("  not looked up: %s" % key, file=out)
    return 1 if problems else 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."),
                        help="source tree (default: this repository)")
    parser.add_argument("--table", help="translation table (default: <root>/app/translation/translation.lng)")
    parser.add_argument("-v", "--verbose", action="store_true", help="also list table rows no code looks up")
    args = parser.parse_args(argv)
    table = args.table or os.path.join(args.root, "app", "translation", "translation.lng")
    return check(os.path.abspath(args.root), table, args.verbose)


if __name__ == "__main__":
    sys.exit(main())
