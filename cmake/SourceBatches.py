#!/usr/bin/env python3
"""Groups the source files of one folder into batches that compile as one
translation unit each (a generated source that includes them), so that the
headers they share are read once a batch.

A batch never holds a file whose file-local names (the top-level names of
its anonymous namespaces, its file-scope statics, constants, aliases and
using-declarations) another file of the batch
so much as mentions: in one unit they would clash or, worse, be taken for
the other file's names as overloads. A file with a using-directive at file
scope comes last in its batch (it changes what the files after it mean); a
file that defines a macro (which could change what a header it includes
means, or what follows) or includes a Windows header compiles alone. The
batches name their files relative to the source root, which is on the
include path, so a batch's text is the same in every clone.

The names of the project's headers a file includes (found beside it or in
the -I folders) count as mentioned by it where the other file does not
include them too: a local name of one file that such a header declares
would meet that declaration in the batch.

usage: SourceBatches.py ROOT OUTDIR SIZE [-I FOLDER]... FILE...
Writes OUTDIR/batch_N.cpp (only when its text changes; OUTDIR holds one
target's batches and nothing else) and prints one line a compiled source:
a batch, or a file that compiles alone.
"""
import os
import re
import sys

ANON_OPEN = re.compile(r'^namespace\s*\{')
ANON_CLOSE = re.compile(r'^\}\s*//\s*namespace\s*$')
TYPE = re.compile(r'^(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(\w+)')
ALIAS = re.compile(r'^(?:template\s*<.*>\s*)?using\s+(\w+)\s*=')
FUNCTION = re.compile(r'^(?:template\s*<.*>\s*)?[\w:<>,\s\*&]*?\b(operator\s*\S+?|\w+)\s*\(')
VARIABLE = re.compile(r'^[\w:<>,\s\*&\[\]]*?\b(\w+)\s*(?:\[[^\]]*\])*\s*(?:=|\{|;)')
FILE_ALIAS = re.compile(r'^(?:using\s+(\w+)\s*=|using\s+(?!namespace\b)[\w:]*::(\w+)\s*;|namespace\s+(\w+)\s*=)')
CONSTANT = re.compile(r'^(?:inline\s+)?(?:static\s+)?(?:constexpr|const)\b[\w:<>,\s\*&]*?\b(\w+)\s*(?:\[[^\]]*\])*\s*(?:=|\{|;)')
# A type declared inside a function or class (indented).
OWN_TYPE = re.compile(r'^[ \t]+(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(\w+)|^[ \t]+using\s+(\w+)\s*=', re.M)
# A macro's use (TEST_F(...), VK_FUZZ_TARGET(...)), not a name of the file.
MACRO = re.compile(r'^(?:TEST|[A-Z][A-Z0-9]*_[A-Z0-9_]*)$')
NOT_NAMES = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'static_assert', 'alignof', 'decltype'}


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
WORD = re.compile(r'[A-Za-z_]\w*')
# A name after a member access or a qualifier other than the global one
# ("a.Name", "p->Name", "ns::Name") is not looked up where the batch's
# other files could change it.
QUALIFIED = re.compile(r'(?:\.|->|[\w>]\s*::)\s*$')


CODE = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def code_only(text):
    """The text without its comments and literals (which mention nothing)."""
    return CODE.sub(lambda m: ' ' if m.group(0).startswith(('//', '/*')) else '""', text)


def unqualified_words(text):
    text = code_only(text)
    words = set()
    for m in WORD.finditer(text):
        if not QUALIFIED.search(text, max(0, m.start() - 64), m.start()):
            words.add(m.group(0))
    return words
INCLUDE_DIRS = []
_closure = {}


def resolve(including, name):
    for folder in [os.path.dirname(including)] + INCLUDE_DIRS:
        header = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(header):
            return header
    return None


def included_words(path):
    """The words of the project headers a file includes, through theirs."""
    words = set()
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    for name in INCLUDE.findall(text):
        header = resolve(path, name)
        if header:
            words |= header_closure(header)
    return words


def header_closure(header):
    if header not in _closure:
        _closure[header] = set()  # an include cycle ends here
        with open(header, encoding='utf-8', errors='replace') as f:
            words = unqualified_words(f.read())
        _closure[header] = words | included_words(header)
    return _closure[header]


class Source:
    def __init__(self, path):
        self.path = path
        self.names = set()   # file-local names
        self.alone = False   # compiles on its own
        self.last = False    # closes its batch
        self.aliases = {}    # file-scope aliases and using-declarations, by name
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
        self.words = unqualified_words(text)
        self.own_types = set(m.group(1) or m.group(2) for m in OWN_TYPE.finditer(code_only(text)))
        self.header_words = included_words(path)
        self.scan(text)

    def scan(self, text):
        anon = 0
        for line in text.split('\n'):
            s = line.rstrip()
            if re.match(r'^using\s+namespace\b', s):
                self.last = True
            if re.match(r'^\s*#\s*define\s', s):
                self.alone = True
            if re.match(r'^\s*#\s*include\s*[<"](windows|winsock2|ws2tcpip)\.h[>"]', s, re.I):
                self.alone = True
            # At file scope anywhere: aliases, using-declarations and
            # constants are the file's own (const means internal linkage).
            m = FILE_ALIAS.match(s)
            if m:
                # The same alias of the same thing may be declared again.
                self.aliases[m.group(1) or m.group(2) or m.group(3)] = re.sub(r'\s+', '', s)
                continue
            m = CONSTANT.match(s)
            if m:
                self.names.add(m.group(1))
            if ANON_OPEN.match(s):
                anon += 1
                continue
            if anon and ANON_CLOSE.match(s):
                anon -= 1
                continue
            top = (anon > 0 and s and not s[0].isspace()) or s.startswith('static ')
            if not top or s.startswith(('//', '#', '}', '{', ')')):
                continue
            for pattern in (TYPE, ALIAS, FUNCTION, VARIABLE):
                m = pattern.match(s)
                if m:
                    name = re.sub(r'\s+', '', m.group(1))
                    if name not in NOT_NAMES and not MACRO.match(name):
                        self.names.add(name)
                    break

    def mentions(self, other):
        """The names this file sees that the other's batch-mate would add:
        its own unqualified names, but the types it declares for itself in
        a scope of its own (which hide the other's), and those of the
        headers that the other does not include."""
        return (self.words - self.own_types) | (self.header_words - other.header_words)

    def clashes(self, other):
        """A file-local name of this file that the other mentions."""
        seen = other.mentions(self)
        if self.names & seen:
            return True
        # An alias or using-declaration names what it names for every file
        # after it: it clashes only with another meaning of the same name
        # at file scope (a mention that means something else would not
        # compile, or is a local name of its own).
        for name, text in self.aliases.items():
            if name in other.names or other.aliases.get(name, text) != text:
                return True
        return False

    def meets(self, other):
        """One of the two mentions a file-local name of the other, itself or
        through a header the other does not include."""
        return self.clashes(other) or other.clashes(self)


def main():
    root, outdir, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    args = sys.argv[4:]
    while len(args) >= 2 and args[0] == '-I':
        INCLUDE_DIRS.append(args[1])
        args = args[2:]
    files = sorted(args)
    sources = [Source(path) for path in files]
    # Files that close a batch go after the others, so that each can end one.
    sources.sort(key=lambda source: source.last)
    batches = []  # lists of sources
    single = []
    for source in sources:
        if source.alone or size <= 1:
            single.append(source.path)
            continue
        for batch in batches:
            if len(batch) < size and not batch[-1].last and not any(source.meets(other) for other in batch):
                batch.append(source)
                break
        else:
            batches.append([source])
    os.makedirs(outdir, exist_ok=True)
    out = []
    for number, members in enumerate(batches):
        if len(members) == 1:
            single.append(members[0].path)
            continue
        text = ''.join('#include "%s"\n' % os.path.relpath(m.path, root).replace(os.sep, '/') for m in members)
        batch = os.path.join(outdir, 'batch_%d.cpp' % number)
        try:
            with open(batch, encoding='utf-8') as f:
                same = f.read() == text
        except OSError:
            same = False
        if not same:
            with open(batch, 'w', encoding='utf-8') as f:
                f.write(text)
        out.append(batch)
    keep = set(os.path.basename(b) for b in out)
    for old in os.listdir(outdir):
        if old.endswith('.cpp') and old not in keep:
            os.remove(os.path.join(outdir, old))
    for line in out + sorted(single):
        print(line)


if __name__ == '__main__':
    main()
