#!/usr/bin/env python3
"""Regenerates the built-in font and encoding tables from Debian packages.

Run by hand when the source data changes; the build only compiles the output,
which is committed:

  resources/zpResourceData.cpp   the six text resources (glyph list and the
                                 character-collection tables), lines joined
                                 with CR LF, zlib level 9, base64 text
  resources/zpBuiltinTables.cpp  the nine width tables and the Latin
                                 character set table
  resources/LICENSES.txt         the licence notices of the embedded data

Usage:
  python3 resources/generate_tables.py --download      # apt-get download into a temp dir
  python3 resources/generate_tables.py --root /        # the packages are installed
  options: --out DIR (default: this script's folder)
           --data-dir DIR (also write the derived tables as plain LF text:
                           glyphlist.txt, afm-widths.tsv, latin-charset.tsv,
                           ADOBE*.txt)

Packages (Debian 12): aglfn, python-matplotlib-data, python3-pdfminer,
poppler-data, and python3-reportlab for an optional cross-check of the Latin
table. Every derivation is checked against the expected counts and telling
rows; the script exits 1, writing nothing, when a check fails.
"""
import argparse
import ast
import base64
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import zlib

PACKAGES = ['aglfn', 'python-matplotlib-data', 'python3-pdfminer', 'poppler-data', 'python3-reportlab']

AGL_PATH = '/usr/share/aglfn/glyphlist.txt'
AFM_DIR = '/usr/share/matplotlib/mpl-data/fonts/pdfcorefonts'
AFM_COPYRIGHT = '/usr/share/doc/python-matplotlib-data/copyright'
LATIN_PATH = '/usr/lib/python3/dist-packages/pdfminer/latin_enc.py'
REPORTLAB_DIR = '/usr/lib/python3/dist-packages/reportlab/pdfbase'
CMAP_DIR = '/usr/share/poppler/cMap'

# The AFM FontName of each width table, in the order of TzpBuiltinWidths.
AFM_TABLES = ['Helvetica', 'Helvetica-Bold', 'Helvetica-Oblique', 'Helvetica-BoldOblique',
              'Times-Roman', 'Times-Bold', 'Times-Italic', 'Times-BoldItalic', 'Symbol']
AFM_IDENTIFIERS = ['kHelvetica', 'kHelveticaBold', 'kHelveticaOblique', 'kHelveticaBoldOblique',
                   'kTimes', 'kTimesBold', 'kTimesItalic', 'kTimesBoldItalic', 'kSymbol']
COURIER_ENTRIES, COURIER_WIDTH = 220, 600
# Tables whose widths are another's (checked when the AFM files are read):
# written once, the oblique faces answer with the upright table.
SAME_WIDTHS = {'Helvetica-Oblique': 'Helvetica', 'Helvetica-BoldOblique': 'Helvetica-Bold'}

# Resource name -> CMap file (Unicode to CID, UCS-2, horizontal).
COLLECTIONS = {
    'ADOBEIDENTITY': 'Identity-H',
    'ADOBEJAPAN1': 'Adobe-Japan1/UniJIS-UCS2-H',
    'ADOBEKOREA1': 'Adobe-Korea1/UniKS-UCS2-H',
    'ADOBECNS1': 'Adobe-CNS1/UniCNS-UCS2-H',
    'ADOBEGB1': 'Adobe-GB1/UniGB-UCS2-H',
}
RESOURCE_ORDER = ['ZPPDFGLYPH', 'ADOBEIDENTITY', 'ADOBEJAPAN1', 'ADOBEKOREA1', 'ADOBECNS1', 'ADOBEGB1']
RESOURCE_IDENTIFIERS = {'ZPPDFGLYPH': 'kGlyphList', 'ADOBEIDENTITY': 'kAdobeIdentity', 'ADOBEJAPAN1': 'kAdobeJapan1',
                        'ADOBEKOREA1': 'kAdobeKorea1', 'ADOBECNS1': 'kAdobeCNS1', 'ADOBEGB1': 'kAdobeGB1'}

# sha256 of the sources the committed tables were made from. A difference is
# reported, not fatal: new data is the reason to run this script.
KNOWN_SOURCES = {
    AGL_PATH: 'a3b2f61ced9f3644cc0d4ecde5c59df34ca286c689d9484a43a710a81c466789',
    AFM_DIR + '/Helvetica.afm': 'db772f2830fb6d000907791d8d26a12524d96943a9a739e520ee855c6b25c96f',
    AFM_DIR + '/Helvetica-Bold.afm': '8b697881c8ee617a177f6f2e2bbc88570b9fd2b9f0e89ecfc0f5507878f988fc',
    AFM_DIR + '/Helvetica-Oblique.afm': '8556038366f9da4aad6d5782ce68afdb96d6d7261da64652f8b5e519110dd91b',
    AFM_DIR + '/Helvetica-BoldOblique.afm': '526e4eeaa2b5d435cbb7cba3ff42285a473ce132aa1caddb39b48a52cc10aaf6',
    AFM_DIR + '/Times-Roman.afm': '86136b527a5acee0c3283d56a6b68fc6a3d60982eb3bb0fb6cc54e83ecc8d77a',
    AFM_DIR + '/Times-Bold.afm': '7104e6af62c53f029013fb0641a81e31c98589c8f27b5ea6289b25b092c74321',
    AFM_DIR + '/Times-Italic.afm': '6cae69b92329193fd85082f0c89ad7a318df8fb5c939d7efe5343f88ab09473c',
    AFM_DIR + '/Times-BoldItalic.afm': 'a7358e772726e91aa87015a001563926ad33dc5a7b2eea9680b34cc78aba385c',
    AFM_DIR + '/Symbol.afm': '3f951aa17af8cb4aa1e1288c6b9baa8a30d3e990ebdbe8cf9a3d5acabcb9f771',
    LATIN_PATH: '66a2e7467531b73a22844bf644dd512b7a6649c1be416ced1983324ce927a068',
    CMAP_DIR + '/Adobe-Japan1/UniJIS-UCS2-H': '05d064e6b373edf83890e26d7d2a2339482fad265eaf0a2b92ab528af33b5a54',
    CMAP_DIR + '/Adobe-Korea1/UniKS-UCS2-H': 'bb28e3e84154f49c311128a5700cc0187ce4957b10f18dee88089002db7e5501',
    CMAP_DIR + '/Adobe-CNS1/UniCNS-UCS2-H': 'fe9c7f1557d58875bc4a16edf377ee0d8c579eaee778135adefbbed1f868c017',
    CMAP_DIR + '/Adobe-GB1/UniGB-UCS2-H': 'd2b100a68c016190347c6e0ecee3e7d6d1accd7395d7e803bf88b7ffef156725',
    CMAP_DIR + '/Identity-H': '866c40836b501ddc098d4077d8d31e8ab8f4b9f9842db91ea9acf87488e6d7c1',
}


class Checks:
    """Collects PASS/FAIL lines; the script refuses to write when one fails."""

    def __init__(self):
        self.failed = 0

    def __call__(self, label, condition):
        print(('PASS ' if condition else 'FAIL ') + label)
        if not condition:
            self.failed += 1

    @staticmethod
    def note(label):
        print('NOTE ' + label)


class Sources:
    def __init__(self, root):
        self.root = root

    def path(self, absolute):
        return os.path.join(self.root, absolute.lstrip('/'))

    def read_bytes(self, absolute):
        with open(self.path(absolute), 'rb') as f:
            return f.read()

    def read_text(self, absolute, encoding):
        return self.read_bytes(absolute).decode(encoding)

    def exists(self, absolute):
        return os.path.exists(self.path(absolute))


def download_packages(into):
    subprocess.run(['apt-get', 'download'] + PACKAGES, cwd=into, check=True)
    for deb in sorted(f for f in os.listdir(into) if f.endswith('.deb')):
        subprocess.run(['dpkg-deb', '-x', deb, '.'], cwd=into, check=True)


def verify_checksums(src):
    for path, expected in KNOWN_SOURCES.items():
        actual = hashlib.sha256(src.read_bytes(path)).hexdigest()
        if actual != expected:
            Checks.note(f'{path} differs from the source of the committed tables (sha256 {actual})')


# --- Adobe Glyph List -------------------------------------------------------

def derive_glyph_list(src, check):
    text = src.read_text(AGL_PATH, 'ascii')
    lines = [l for l in text.split('\n') if l and not l.startswith('#')]
    names = [l.split(';')[0] for l in lines]
    multi = [l for l in lines if ' ' in l]
    check(f'glyph list: {len(lines)} entries (4281 in AGL 2.0)', len(lines) == 4281)
    check(f'glyph list: {len(multi)} entries with several values (81 expected)', len(multi) == 81)
    check('glyph list: every line is name;HHHH[ HHHH...]',
          all(re.fullmatch(r'[A-Za-z0-9_.]+;[0-9A-F]{4}( [0-9A-F]{4})*', l) for l in lines))
    check('glyph list: names strictly increasing in byte order (binary search)',
          all(names[i - 1].encode() < names[i].encode() for i in range(1, len(names))))
    return lines


def glyph_list_notice(src):
    """The header comment of the glyph list up to its format description."""
    notice = []
    for line in src.read_text(AGL_PATH, 'ascii').split('\n'):
        if not line.startswith('#') or line.startswith('# Format'):
            break
        notice.append(line[2:] if line.startswith('# ') else '')
    while notice and not notice[-1]:
        notice.pop()
    return notice


# --- AFM widths ---------------------------------------------------------------

def read_afm(src, table):
    """(code, glyph, width) of each character metric, in file order."""
    text = src.read_text(f'{AFM_DIR}/{table}.afm', 'latin-1').replace('\r', '')
    body = text.split('StartCharMetrics')[1].split('EndCharMetrics')[0].split('\n')
    rows = []
    for line in body[1:]:
        if not line.strip():
            continue
        fields = {p.split()[0]: p.split()[1:] for p in line.split(';') if p.split()}
        rows.append((int(fields['C'][0]), fields['N'][0], int(fields['WX'][0])))
    if len(rows) != int(body[0]):
        raise SystemExit(f'{table}.afm: StartCharMetrics {body[0].strip()} but {len(rows)} metrics')
    return rows


def derive_widths(src, check):
    tables = {t: read_afm(src, t) for t in AFM_TABLES}
    for t in AFM_TABLES:
        expected = 190 if t == 'Symbol' else 315
        check(f'widths {t}: {len(tables[t])} entries ({expected} expected)', len(tables[t]) == expected)
    check('widths: entries 0..94 are the codes 32..126 in every table',
          all([r[0] for r in tables[t][:95]] == list(range(32, 127)) for t in AFM_TABLES))
    six = ['Helvetica', 'Helvetica-Bold', 'Times-Roman', 'Times-Bold', 'Times-Italic', 'Times-BoldItalic']
    wx = lambda t, i: tables[t][i][2]
    check('widths: entry 32 (at) = 1015 975 921 930 920 832',
          [tables[t][32][:2] for t in six] == [(64, 'at')] * 6
          and [wx(t, 32) for t in six] == [1015, 975, 921, 930, 920, 832])
    check('widths: entry 33 (A) = 667 722 722 722 611 667',
          [tables[t][33][1] for t in six] == ['A'] * 6 and [wx(t, 33) for t in six] == [667, 722, 722, 722, 611, 667])
    check('widths: entry 94 (asciitilde) = 584 584 541 520 541 570',
          [wx(t, 94) for t in six] == [584, 584, 541, 520, 541, 570])
    check('widths: entry 95 (code 161) = 333 Helvetica, 389 Times-Italic',
          tables['Helvetica'][95][0] == 161 and wx('Helvetica', 95) == 333 and wx('Times-Italic', 95) == 389)
    symbol = [r[2] for r in tables['Symbol']]
    check('widths: Symbol begins 250 333 713 500 549 833 778 439 333 333 500 549 250 549 250 278',
          symbol[:16] == [250, 333, 713, 500, 549, 833, 778, 439, 333, 333, 500, 549, 250, 549, 250, 278])
    check('widths: Symbol ends 384 494 494 494 790', symbol[-5:] == [384, 494, 494, 494, 790])
    for oblique, plain in SAME_WIDTHS.items():
        check(f'widths: {oblique} identical to {plain}', tables[plain] == tables[oblique])
    return tables


def afm_notices(src):
    """The distinct Notice lines of the AFM files and Adobe's licence paragraph."""
    notices = []
    for t in AFM_TABLES:
        for line in src.read_text(f'{AFM_DIR}/{t}.afm', 'latin-1').replace('\r', '').split('\n'):
            if line.startswith('Notice '):
                # The trademark sentence follows the copyright without a blank.
                for text in re.split(r'(?<=Reserved\.)(?=\S)', line[len('Notice '):].strip()):
                    if text not in notices:
                        notices.append(text)
    copyright_text = src.read_text(AFM_COPYRIGHT, 'utf-8')
    match = re.search(r'This file and the 14 PostScript\(R\) AFM files.*?support the use of the AFM files\.',
                      copyright_text, re.S)
    if not match:
        raise SystemExit(f'{AFM_COPYRIGHT}: Adobe AFM licence paragraph not found')
    paragraph = [l.strip() for l in match.group(0).split('\n')]
    return notices, paragraph


# --- Latin character set ------------------------------------------------------

def module_constant(text, name):
    """The literal value assigned to a module-level name, without running the module."""
    for node in ast.parse(text).body:
        targets = node.targets if isinstance(node, ast.Assign) else [node.target] if isinstance(node, ast.AnnAssign) else []
        if any(isinstance(t, ast.Name) and t.id == name for t in targets):
            return ast.literal_eval(node.value)
    raise SystemExit(f'{name} not found')


def derive_latin(src, glyph_names, check):
    rows, seen = [], set()
    for name, *codes in module_constant(src.read_text(LATIN_PATH, 'utf-8'), 'ENCODING'):
        # The footnote rows (nbspace and the second and third "space") are not
        # rows of the table itself.
        if name in seen or name == 'nbspace':
            continue
        seen.add(name)
        rows.append((name,) + tuple(c or 0 for c in codes))
    table = {r[0]: r[1:] for r in rows}
    check(f'latin: {len(rows)} rows (229 expected)', len(rows) == 229)
    check('latin: first A, AE, Aacute; last zcaron, zero',
          [r[0] for r in rows[:3]] == ['A', 'AE', 'Aacute'] and [r[0] for r in rows[-2:]] == ['zcaron', 'zero'])
    check('latin: rows in byte order of glyph name', [r[0] for r in rows] == sorted(table, key=str.encode))
    check('latin: Euro 0 0 0200 0240', table.get('Euro') == (0, 0, 0o200, 0o240))
    check('latin: Lslash 0350 0 0 0225', table.get('Lslash') == (0o350, 0, 0, 0o225))
    check('latin: OE 0352 0316 0214 0226', table.get('OE') == (0o352, 0o316, 0o214, 0o226))
    check('latin: every glyph name is in the glyph list', set(table) <= set(glyph_names))
    if src.exists(REPORTLAB_DIR):
        check('latin: identical to the table rebuilt from the reportlab encoding arrays',
              rows == latin_from_reportlab(src))
    else:
        Checks.note('python3-reportlab not found: Latin table not cross-checked')
    return rows


def latin_from_reportlab(src):
    """The table rebuilt from four 256-entry glyph-name arrays: the union of the
    names, each with its lowest code per encoding."""
    columns = []
    for stem, var in [('standard', 'StandardEncoding'), ('macroman', 'MacRomanEncoding'),
                      ('winansi', 'WinAnsiEncoding'), ('pdfdoc', 'PDFDocEncoding')]:
        names = module_constant(src.read_text(f'{REPORTLAB_DIR}/_fontdata_enc_{stem}.py', 'utf-8'), var)
        codes = {}
        for code, name in enumerate(names):
            # Unused WinAnsi codes are filled with bullet there; the table gives bullet only 0225.
            if name is None or (var == 'WinAnsiEncoding' and name == 'bullet' and code != 0o225):
                continue
            codes.setdefault(name, code)
        columns.append(codes)
    union = set().union(*columns)
    return [(n,) + tuple(c.get(n, 0) for c in columns) for n in sorted(union, key=str.encode)]


# --- Character collections ---------------------------------------------------

def derive_collection(src, name, cmap, check):
    text = src.read_text(f'{CMAP_DIR}/{cmap}', 'latin-1')
    out, block, declared = [], None, 0
    for raw in text.split('\n'):
        line = ' '.join(raw.split())
        m = re.fullmatch(r'(\d+) begincid(char|range)', line)
        if m:
            block, declared = m.group(2), declared + int(m.group(1))
            continue
        if line in ('endcidchar', 'endcidrange'):
            block = None
            continue
        if 'usecmap' in line:
            raise SystemExit(f'{cmap}: usecmap is not supported')
        if block == 'range':
            if not re.fullmatch(r'<[0-9a-fA-F]{4}> <[0-9a-fA-F]{4}> \d+', line):
                raise SystemExit(f'{cmap}: unexpected cidrange line {line!r}')
            out.append(line)
        elif block == 'char':
            m = re.fullmatch(r'(<[0-9a-fA-F]{4}>) (\d+)', line)
            if not m:
                raise SystemExit(f'{cmap}: unexpected cidchar line {line!r}')
            out.append(f'{m.group(1)} {m.group(1)} {m.group(2)}')
    check(f'{name}: {len(out)} lines from {cmap} = declared count {declared}', len(out) == declared)
    spans = [(int(l[1:5], 16), int(l[8:12], 16)) for l in out]
    check(f'{name}: code ranges ascending and not overlapping',
          all(lo <= hi for lo, hi in spans) and all(spans[i - 1][1] < spans[i][0] for i in range(1, len(spans))))
    if name == 'ADOBEIDENTITY':
        expected = ['<%04x> <%04x> %d' % (k * 256, k * 256 + 255, k * 256) for k in range(256)]
        check('ADOBEIDENTITY: 256 lines <0000> <00ff> 0 ... <ff00> <ffff> 65280', out == expected)
    return out


def cmap_notices(src):
    """Distinct %%Copyright blocks of the CMaps, each with the resources it covers."""
    notices = []
    for name, cmap in COLLECTIONS.items():
        lines = [l[len('%%Copyright:'):].strip() for l in src.read_text(f'{CMAP_DIR}/{cmap}', 'latin-1').split('\n')
                 if l.startswith('%%Copyright:')]
        for text, names in notices:
            if text == lines:
                names.append(name)
                break
        else:
            notices.append((lines, [name]))
    return notices


# --- Output -------------------------------------------------------------------

GENERATED = '// Generated by resources/generate_tables.py from Debian packages. Do not edit.'


def comment_block(lines, indent=''):
    return '\n'.join((indent + '// ' + l).rstrip() for l in lines)


def cpp_resource_data(resources, agl_notice, cmap_blocks):
    parts = [GENERATED, '//',
             '// The glyph list and the character-collection tables: each resource is its',
             '// lines joined with CR LF (no line break after the last line), compressed',
             '// with zlib at level 9 and written as base64 text.', '//',
             '// ZPPDFGLYPH holds the Adobe Glyph List (package aglfn) without its comment',
             '// lines. Its notice:', '//',
             comment_block(agl_notice, ''), '//',
             '// The ADOBE* resources hold the cidrange lines (cidchar lines written as',
             '// ranges of one code) of Adobe CMap resources (package poppler-data,',
             '// /usr/share/poppler/cMap):']
    parts += [f'//   {n:<14} {COLLECTIONS[n]}' for n in RESOURCE_ORDER[1:]]
    for lines, names in cmap_blocks:
        parts += ['//', f'// Notice of the CMaps of {", ".join(names)}:', '//', comment_block(lines)]
    parts += ['', '#include "resources/zpResourceData.h"', '', 'namespace tolvane::resource_data {', '',
              'namespace {', '']
    entries = []
    for name in RESOURCE_ORDER:
        lines = resources[name]
        text = '\r\n'.join(lines).encode('ascii')
        packed = zlib.compress(text, 9)
        encoded = base64.b64encode(packed).decode('ascii')
        ident = RESOURCE_IDENTIFIERS[name]
        parts.append(f'// {name}: {len(lines)} lines, {len(text)} bytes; zlib {len(packed)} bytes.')
        parts.append(f'constexpr char {ident}[] =')
        chunks = [encoded[i:i + 96] for i in range(0, len(encoded), 96)]
        parts += [f'    "{c}"' for c in chunks[:-1]] + [f'    "{chunks[-1]}";', '']
        entries.append(f'    {{"{name}", {{{ident}, sizeof {ident} - 1}}, {len(packed)}, {len(text)}}},')
    parts += ['constexpr TzpResourceBlob kResources[] = {'] + entries + ['};', '', '}  // namespace', '',
              'std::span<const TzpResourceBlob> Resources() { return kResources; }', '',
              '}  // namespace tolvane::resource_data', '']
    return '\n'.join(parts)


def cpp_builtin_tables(widths, latin, afm_copyrights, afm_paragraph):
    parts = [GENERATED, '//',
             '// The built-in width tables: the WX values of the character metrics of',
             '// Adobe\'s Core 14 AFM files (package python-matplotlib-data), in the order',
             '// the files list them. Modification: only the widths are kept; each entry\'s',
             '// comment gives its index, character code (-1: unencoded) and glyph name.',
             '// Courier is 220 entries of 600.', '//', '// Notices of the AFM files:']
    parts += ['//   ' + c for c in afm_copyrights]
    parts += ['//', comment_block(afm_paragraph), '//',
              '// The Latin character set table (PDF specification, Annex D, "Latin',
              '// Character Set and Encodings"): 229 rows in byte order of glyph name;',
              '// codes are octal, 0 where the encoding has no code for the glyph.', '',
              '#include "resources/zpBuiltinTables.h"', '', '#include <array>', '', 'namespace tolvane {', '',
              'namespace {', '']
    for table, ident in zip(AFM_TABLES, AFM_IDENTIFIERS):
        if table in SAME_WIDTHS:
            continue
        rows = widths[table]
        parts.append(f'// {table}')
        parts.append(f'constexpr std::array<std::int32_t, {len(rows)}> {ident} = {{{{')
        for i, (code, glyph, width) in enumerate(rows):
            parts.append(f'    {width},  // {i}: {code} {glyph}')
        parts += ['}};', '']
    parts += ['// Courier: every glyph is 600 wide.',
              f'constexpr std::array<std::int32_t, {COURIER_ENTRIES}> kCourier = [] {{',
              f'    std::array<std::int32_t, {COURIER_ENTRIES}> widths{{}};',
              f'    widths.fill({COURIER_WIDTH});', '    return widths;', '}();', '',
              '// glyph, StandardEncoding, MacRomanEncoding, WinAnsiEncoding, PDFDocEncoding',
              f'constexpr std::array<TzpLatinCharRow, {len(latin)}> kLatinCharSet = {{{{']
    octal = lambda c: '0%03o' % c if c else '0'
    width = max(len(r[0]) for r in latin) + 3
    for name, *codes in latin:
        quoted = f'"{name}",'
        parts.append(f'    {{{quoted:<{width}} ' + ', '.join(f'{octal(c):>4}' for c in codes) + '},')
    parts += ['}};', '', '}  // namespace', '',
              'std::span<const std::int32_t> BuiltinWidths(TzpBuiltinWidths table) {',
              '    switch (table) {']
    identifier_of = dict(zip(AFM_TABLES, AFM_IDENTIFIERS))
    for enum, table, ident in zip(WIDTH_ENUMS, AFM_TABLES + ['Courier'], AFM_IDENTIFIERS + ['kCourier']):
        same = SAME_WIDTHS.get(table)
        ident = identifier_of[same] if same else ident
        comment = f'  // the widths of {same}' if same else ''
        parts.append(f'        case TzpBuiltinWidths::{enum}: return {ident};{comment}')
    parts += ['    }', '    return {};', '}', '',
              'std::string_view BuiltinWidthsName(TzpBuiltinWidths table) {', '    switch (table) {']
    for enum, name in zip(WIDTH_ENUMS, AFM_TABLES + ['Courier']):
        parts.append(f'        case TzpBuiltinWidths::{enum}: return "{name}";')
    parts += ['    }', '    return {};', '}', '',
              'std::span<const TzpLatinCharRow> LatinCharSet() { return kLatinCharSet; }', '',
              '}  // namespace tolvane', '']
    return '\n'.join(parts)


WIDTH_ENUMS = ['bwHelvetica', 'bwHelveticaBold', 'bwHelveticaOblique', 'bwHelveticaBoldOblique', 'bwTimes',
               'bwTimesBold', 'bwTimesItalic', 'bwTimesBoldItalic', 'bwSymbol', 'bwCourier']


def licenses_text(agl_notice, cmap_blocks, afm_copyrights, afm_paragraph):
    rule = '   ' + '-' * 59
    indent = lambda lines: ['   ' + l if l else '' for l in lines]
    parts = ['Licence notices of the built-in data tables',
             '===========================================', '',
             'The program embeds tables derived from the data below (resources/zpResourceData.cpp',
             'and resources/zpBuiltinTables.cpp, made by resources/generate_tables.py from',
             'Debian 12 packages). The BSD-3-Clause terms require these notices to be',
             'reproduced with binary distributions: ship this file with the program.', '',
             '1. Resource ZPPDFGLYPH -- Adobe Glyph List 2.0 (Debian package aglfn,',
             '   /usr/share/aglfn/glyphlist.txt), without its comment lines.',
             '   Licence: BSD-3-Clause. Notice as in the file\'s header:', '']
    parts += indent(agl_notice)
    parts += ['', '',
              '2. Resources ADOBEIDENTITY, ADOBEJAPAN1, ADOBEKOREA1, ADOBECNS1, ADOBEGB1 -- the',
              '   cidrange lines of Adobe CMap resources (Debian package poppler-data,',
              '   /usr/share/poppler/cMap/):']
    parts += [f'     {n:<14} {COLLECTIONS[n]}' for n in RESOURCE_ORDER[1:]]
    parts += ['   Licence: BSD-3-Clause. Notices as in the files\' headers:']
    for lines, names in cmap_blocks:
        parts += ['', f'   ({", ".join(names)})', '']
        parts += indent(lines)
    parts += ['', '',
              '3. Built-in width tables -- WX values extracted from Adobe\'s Core 14 AFM files',
              '   (Debian package python-matplotlib-data,',
              '   /usr/share/matplotlib/mpl-data/fonts/pdfcorefonts/*.afm: Helvetica,',
              '   Helvetica-Bold, Helvetica-Oblique, Helvetica-BoldOblique, Times-Roman,',
              '   Times-Bold, Times-Italic, Times-BoldItalic, Symbol).',
              '   Modification: only the glyph widths (WX) were kept, in the files\' order.',
              '   Copyright notices of the AFM files:', '']
    parts += ['     ' + c for c in afm_copyrights]
    parts += ['', '   Adobe\'s licence paragraph (Core 14 AFM ReadMe, reproduced in',
              '   /usr/share/doc/python-matplotlib-data/copyright):', '']
    parts += indent(afm_paragraph)
    parts += ['', '',
              '4. Latin character set table -- the code facts of the four standard encodings',
              '   of the PDF specification, Annex D. Taken from Debian package python3-pdfminer',
              '   (/usr/lib/python3/dist-packages/pdfminer/latin_enc.py; licence Expat) and',
              '   checked cell by cell against the encoding arrays of python3-reportlab',
              '   (licence BSD-3-Clause). No code of either package is reproduced; only the',
              '   code numbers of the table.', '']
    return '\n'.join(parts)


def write(path, text):
    with open(path, 'w', newline='\n', encoding='utf-8') as f:
        f.write(text)
    print(f'wrote {path} ({len(text.encode())} bytes)')


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument('--root', help='folder the package files live under ("/" when installed)')
    where.add_argument('--download', action='store_true', help='apt-get download the packages into a temp dir')
    parser.add_argument('--out', default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument('--data-dir', help='also write the derived tables as plain text here')
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as temp:
        if args.download:
            download_packages(temp)
        src = Sources(temp if args.download else args.root)
        verify_checksums(src)
        check = Checks()
        glyphs = derive_glyph_list(src, check)
        widths = derive_widths(src, check)
        latin = derive_latin(src, [l.split(';')[0] for l in glyphs], check)
        collections = {n: derive_collection(src, n, c, check) for n, c in COLLECTIONS.items()}
        agl_notice = glyph_list_notice(src)
        cmap_blocks = cmap_notices(src)
        afm_copyrights, afm_paragraph = afm_notices(src)
    if check.failed:
        print(f'{check.failed} check(s) failed; nothing written')
        return 1

    resources = {'ZPPDFGLYPH': glyphs, **collections}
    write(os.path.join(args.out, 'zpResourceData.cpp'), cpp_resource_data(resources, agl_notice, cmap_blocks))
    write(os.path.join(args.out, 'zpBuiltinTables.cpp'),
          cpp_builtin_tables(widths, latin, afm_copyrights, afm_paragraph))
    write(os.path.join(args.out, 'LICENSES.txt'), licenses_text(agl_notice, cmap_blocks, afm_copyrights, afm_paragraph))

    if args.data_dir:
        os.makedirs(args.data_dir, exist_ok=True)
        lf = lambda lines: '\n'.join(lines) + '\n'
        write(os.path.join(args.data_dir, 'glyphlist.txt'), lf(glyphs))
        for name, lines in collections.items():
            write(os.path.join(args.data_dir, name + '.txt'), lf(lines))
        write(os.path.join(args.data_dir, 'afm-widths.tsv'),
              lf(['table\tindex\tcode\tglyph\twidth'] +
                 [f'{t}\t{i}\t{c}\t{g}\t{w}' for t in AFM_TABLES for i, (c, g, w) in enumerate(widths[t])]))
        write(os.path.join(args.data_dir, 'latin-charset.tsv'),
              lf(['# PDF Annex D Latin character set: 229 rows in byte order of glyph name; codes in OCTAL '
                  '(C literal form, leading 0); 0 = no code in that encoding', 'glyph\tstd\tmac\twin\tpdfdoc'] +
                 [r[0] + '\t' + '\t'.join('0%03o' % c if c else '0' for c in r[1:]) for r in latin]))
    return 0


if __name__ == '__main__':
    sys.exit(main())
