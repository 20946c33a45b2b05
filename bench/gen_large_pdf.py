#!/usr/bin/env python3
"""Writes large, valid PDF files for loading benchmarks.

    gen_large_pdf.py OUT.pdf [--pages N] [--fanout F]
                     [--extras-per-page A | --target-objects T]
                     [--extra annots|props] [--annot-page-refs]
                     [--xref classic|stream] [--objstm-size S]

The page tree is balanced: every node has at most F kids (default 32) and
the leaves are the pages.  Each page has its own tiny content stream; page
sizes and rotations vary with the page index, some pages inheriting
/MediaBox, /Rotate and /Resources from the root node, so a reader has to
look at every page.  To raise the object count each page may carry A extra
small objects (--target-objects picks A so that the file has about T
objects in all):
  --extra annots  square annotations in the page's /Annots (with
                  --annot-page-refs each has a /P back to its page, which
                  makes some readers look the page up per annotation);
  --extra props   marked-content property lists in the page's own
                  /Resources /Properties, which info tools do not load.

--xref classic writes a classic cross-reference table; --xref stream puts
every non-stream object into object streams of S members (default 100)
and ends with a compressed cross-reference stream using the PNG Up
predictor, as current producers do.

Standard library only.
"""
import argparse
import array
import sys
import zlib

# Page variants, chosen by page index modulo their count:
# (own /MediaBox or None to inherit the root's, own /Rotate or None).
ROOT_MEDIABOX = b"[0 0 612 792]"
PAGE_VARIANTS = [
    (None, None),
    (b"[0 0 595 842]", None),
    (b"[0 0 842 595]", 90),
    (b"[0 0 419.53 595.28]", 0),
    (None, 180),
    (b"[0 0 1224 792]", 270),
]
ROOT_ROTATE = 0


class Layout:
    """Object numbers: 1 catalog, 2 info, 3 font, 4 shared resources,
    5.. page tree nodes (root first), then for each page a block of
    (page, content, extra objects...)."""

    def __init__(self, pages, fanout, extras):
        self.pages = pages
        self.fanout = fanout
        self.extras = extras
        # (first page, end page, kid node indexes, parent index) per node;
        # nodes[0] is the root, whose parent is None.
        self.nodes = []
        self._split(0, pages, None)
        self.first_node = 5
        self.first_page = self.first_node + len(self.nodes)
        self.block = 2 + extras
        self.size = self.first_page + pages * self.block  # /Size

    def _split(self, lo, hi, parent):
        """Registers the node covering pages [lo, hi) and its descendants."""
        index = len(self.nodes)
        self.nodes.append((lo, hi, [], parent))
        count = hi - lo
        if count <= self.fanout:
            return index
        # capacity: the largest power of fanout below count.  Splitting into
        # ceil(count / capacity) <= fanout parts of nearly equal size keeps
        # every part within one level less, so the tree has minimal depth.
        capacity = self.fanout
        while capacity * self.fanout < count:
            capacity *= self.fanout
        parts = -(-count // capacity)
        base, extra = divmod(count, parts)
        start = lo
        for part in range(parts):
            end = start + base + (1 if part < extra else 0)
            self.nodes[index][2].append(self._split(start, end, index))
            start = end
        return index

    def node_num(self, index):
        return self.first_node + index

    def page_num(self, page):
        return self.first_page + page * self.block


class Writer:
    def __init__(self, out, xref_kind, objstm_size):
        self.out = out
        self.pos = 0
        self.stream_mode = xref_kind == "stream"
        self.objstm_size = objstm_size
        self.types = array.array("B")
        self.field2 = array.array("Q")
        self.field3 = array.array("I")
        self.pending = []  # (number, body) waiting for an object stream
        self.next_extra = None  # numbers for object streams and the xref stream

    def write(self, data):
        self.out.write(data)
        self.pos += len(data)

    def _entry(self, num, kind, f2, f3):
        if num >= len(self.types):
            grow = num + 1 - len(self.types)
            self.types.extend([0] * grow)
            self.field2.extend([0] * grow)
            self.field3.extend([0] * grow)
        self.types[num] = kind
        self.field2[num] = f2
        self.field3[num] = f3

    def obj(self, num, body):
        if self.stream_mode:
            self.pending.append((num, body))
            if len(self.pending) >= self.objstm_size:
                self.flush_objstm()
            return
        self._entry(num, 1, self.pos, 0)
        self.write(b"%d 0 obj\n%s\nendobj\n" % (num, body))

    def stream(self, num, dict_body, data):
        self._entry(num, 1, self.pos, 0)
        self.write(b"%d 0 obj\n<< %s /Length %d >>\nstream\n" % (num, dict_body, len(data)))
        self.write(data)
        self.write(b"\nendstream\nendobj\n")

    def flush_objstm(self):
        if not self.pending:
            return
        num = self.next_extra
        self.next_extra += 1
        offsets, bodies, at = [], [], 0
        for index, (member, body) in enumerate(self.pending):
            offsets.append(b"%d %d" % (member, at))
            bodies.append(body)
            at += len(body) + 1
            self._entry(member, 2, num, index)
        head = b" ".join(offsets) + b"\n"
        data = zlib.compress(head + b"\n".join(bodies) + b"\n", 6)
        self.stream(num, b"/Type /ObjStm /N %d /First %d /Filter /FlateDecode"
                    % (len(self.pending), len(head)), data)
        self.pending = []

    def finish(self, size, trailer):
        if not self.stream_mode:
            xref_at = self.pos
            lines = [b"xref\n0 %d\n0000000000 65535 f \n" % size]
            for num in range(1, size):
                if num < len(self.types) and self.types[num] == 1:
                    lines.append(b"%010d 00000 n \n" % self.field2[num])
                else:
                    lines.append(b"0000000000 00000 f \n")
            self.write(b"".join(lines))
            self.write(b"trailer\n<< /Size %d %s >>\nstartxref\n%d\n%%%%EOF\n"
                       % (size, trailer, xref_at))
            return
        self.flush_objstm()
        xref_num = self.next_extra
        self.next_extra += 1
        size = self.next_extra
        self._entry(xref_num, 1, self.pos, 0)
        widths = (1, 4, 2)
        row_len = sum(widths)
        rows = bytearray()
        prev = bytes(row_len)
        for num in range(size):
            kind = self.types[num] if num < len(self.types) else 0
            f2 = self.field2[num] if kind else 0
            f3 = self.field3[num] if kind else (65535 if num == 0 else 0)
            row = (bytes([kind]) + f2.to_bytes(widths[1], "big")
                   + f3.to_bytes(widths[2], "big"))
            rows.append(2)  # PNG Up predictor
            rows.extend((a - b) & 0xFF for a, b in zip(row, prev))
            prev = row
        xref_at = self.pos
        data = zlib.compress(bytes(rows), 6)
        self.write(b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] %s"
                   b" /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns %d >>"
                   b" /Length %d >>\nstream\n"
                   % (xref_num, size, trailer, row_len, len(data)))
        self.write(data)
        self.write(b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % xref_at)


def extra_object(kind, page_num, index, page_refs):
    """Body of the index-th extra object of the page object page_num."""
    if kind == "props":
        return b"<< /Name (prop %d) /Page %d /Values [%d %d] >>" % (
            index, page_num, index, index * 2)
    x = 30 + (index % 20) * 25
    y = 200 + (index // 20) * 25
    back = b" /P %d 0 R" % page_num if page_refs else b""
    return (b"<< /Type /Annot /Subtype /Square /Rect [%d %d %d %d]%s"
            b" /C [1 0 0] /Border [0 0 1] /F 4 >>" % (x, y, x + 20, y + 20, back))


def generate(out, pages, fanout, extras, xref_kind, objstm_size,
             extra_kind="annots", page_refs=False):
    layout = Layout(pages, fanout, extras)
    writer = Writer(out, xref_kind, objstm_size)
    writer.next_extra = layout.size
    header = b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n"
    writer.write(header)

    writer.obj(1, b"<< /Type /Catalog /Pages %d 0 R >>" % layout.node_num(0))
    writer.obj(2, b"<< /Producer (gen_large_pdf.py) /Title (%d pages, %d %s each) >>"
               % (pages, extras, extra_kind.encode()))
    writer.obj(3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica"
               b" /Encoding /WinAnsiEncoding >>")
    writer.obj(4, b"<< /Font << /F1 3 0 R >> /ProcSet [/PDF /Text] >>")

    leaf_of = array.array("I", [0]) * pages
    for index, (lo, hi, kids, parent) in enumerate(layout.nodes):
        if kids:
            refs = b" ".join(b"%d 0 R" % layout.node_num(k) for k in kids)
        else:
            refs = b" ".join(b"%d 0 R" % layout.page_num(p) for p in range(lo, hi))
            for page in range(lo, hi):
                leaf_of[page] = index
        if parent is None:
            extra = b" /MediaBox %s /Rotate %d /Resources 4 0 R" % (ROOT_MEDIABOX, ROOT_ROTATE)
        else:
            extra = b" /Parent %d 0 R" % layout.node_num(parent)
        writer.obj(layout.node_num(index), b"<< /Type /Pages /Kids [%s] /Count %d%s >>"
                   % (refs, hi - lo, extra))

    for page in range(pages):
        num = layout.page_num(page)
        mediabox, rotate = PAGE_VARIANTS[page % len(PAGE_VARIANTS)]
        attrs = b""
        if mediabox is not None:
            attrs += b" /MediaBox " + mediabox
        if rotate is not None:
            attrs += b" /Rotate %d" % rotate
        if extras:
            refs = [b"%d 0 R" % (num + 2 + a) for a in range(extras)]
            if extra_kind == "annots":
                attrs += b" /Annots [%s]" % b" ".join(refs)
            else:
                attrs += b" /Resources << /Font << /F1 3 0 R >> /Properties << %s >> >>" % (
                    b" ".join(b"/MC%d %s" % (a, ref) for a, ref in enumerate(refs)))
        writer.obj(num, b"<< /Type /Page /Parent %d 0 R /Contents %d 0 R%s >>"
                   % (layout.node_num(leaf_of[page]), num + 1, attrs))
        content = (b"q 0.9 0.9 1 rg 20 20 200 100 re f Q\n"
                   b"BT /F1 24 Tf 40 60 Td (Page %d) Tj ET\n" % (page + 1))
        writer.stream(num + 1, b"", content)
        for a in range(extras):
            writer.obj(num + 2 + a, extra_object(extra_kind, num, a, page_refs))

    file_id = b"<%032x>" % (pages * 1000003 + extras)
    trailer = b"/Root 1 0 R /Info 2 0 R /ID [%s %s]" % (file_id, file_id)
    writer.finish(layout.size, trailer)
    return writer.next_extra if writer.stream_mode else layout.size


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out")
    parser.add_argument("--pages", type=int, default=20000)
    parser.add_argument("--fanout", type=int, default=32)
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--extras-per-page", type=int, default=0)
    group.add_argument("--target-objects", type=int)
    parser.add_argument("--extra", choices=("annots", "props"), default="annots")
    parser.add_argument("--annot-page-refs", action="store_true")
    parser.add_argument("--xref", choices=("classic", "stream"), default="classic")
    parser.add_argument("--objstm-size", type=int, default=100)
    args = parser.parse_args()
    if args.pages < 1 or args.fanout < 2 or args.objstm_size < 1:
        parser.error("--pages must be >= 1, --fanout >= 2, --objstm-size >= 1")
    extras = args.extras_per_page
    if args.target_objects is not None:
        extras = max(0, round(args.target_objects / args.pages) - 2)
    if extras < 0:
        parser.error("--extras-per-page must be >= 0")
    with open(args.out, "wb") as out:
        objects = generate(out, args.pages, args.fanout, extras, args.xref,
                           args.objstm_size, args.extra, args.annot_page_refs)
    print("%s: %d pages, %d objects, %d %s per page"
          % (args.out, args.pages, objects - 1, extras, args.extra), file=sys.stderr)


if __name__ == "__main__":
    main()
