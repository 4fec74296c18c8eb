#!/usr/bin/env python3
"""Builds the recall corpus from documents this machine's Debian packages
ship or that are made here from them, and writes beside each document the
text an independent extractor reads from it.

Usage: make_corpus.py CORPUS_DIR TRUTH_DIR

Formats (the folder each document lands in names it):
  html    HTML pages from /usr/share/doc
  text    plain text files from /usr/share/doc
  pdf     manual pages typeset by groff and ps2pdf (English, German, French), and
          the PDF files of /usr/share/doc
  legacy  translated manual pages rendered as text and saved in a legacy
          encoding (KOI8-R, Windows-1251, Shift_JIS, EUC-JP, ISO-8859-1/2,
          Windows-1252) or as UTF-16 without a byte-order mark
  docx, xlsx, pptx, odt, ods, odp
          office documents written with zipfile, their text taken from
          manual pages and spread over every place a user sees text

The truth for each document is read back from the file by tools that share
nothing with the indexers: pdftotext, html.parser, zipfile with ElementTree,
and Python's codecs for the encoding the file was written in.
"""
import glob
import gzip
import html
import html.parser
import os
import random
import re
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

random.seed(15)
CORPUS, TRUTH = sys.argv[1], sys.argv[2]
COUNTS = {"html": 60, "text": 60, "pdf": 50, "legacy": 60,
          "docx": 20, "xlsx": 20, "pptx": 20, "odt": 20, "ods": 20, "odp": 20}


def save(fmt, index, ext, data, truth):
    os.makedirs(os.path.join(CORPUS, fmt), exist_ok=True)
    os.makedirs(os.path.join(TRUTH, fmt), exist_ok=True)
    name = "%s%04d.%s" % (fmt, index, ext)
    path = os.path.join(CORPUS, fmt, name)
    with open(path, "wb") as f:
        f.write(data)
    text = truth(path)
    with open(os.path.join(TRUTH, fmt, name + ".txt"), "w", encoding="utf-8") as f:
        f.write(text)


def pick(files, count, min_bytes=2000, max_bytes=400000):
    files = sorted(f for f in files if os.path.isfile(f) and not os.path.islink(f)
                   and min_bytes <= os.path.getsize(f) <= max_bytes)
    random.shuffle(files)
    return files[:count]


# --- independent extraction -------------------------------------------------

class HtmlText(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts, self.skip = [], 0

    def handle_starttag(self, tag, attrs):
        if tag in ("script", "style"):
            self.skip += 1
        self.parts.append(" ")

    def handle_endtag(self, tag):
        if tag in ("script", "style") and self.skip:
            self.skip -= 1
        self.parts.append(" ")

    def handle_data(self, data):
        if not self.skip:
            self.parts.append(data)


def html_truth(path):
    raw = open(path, "rb").read()
    m = re.search(rb'charset=["\']?([-\w]+)', raw[:4096], re.I)
    enc = m.group(1).decode() if m else "utf-8"
    try:
        text = raw.decode(enc)
    except (LookupError, UnicodeDecodeError):
        text = raw.decode("utf-8", "replace")
    p = HtmlText()
    p.feed(text)
    return "".join(p.parts)


def pdf_truth(path):
    return subprocess.run(["pdftotext", "-enc", "UTF-8", path, "-"], capture_output=True,
                          check=False).stdout.decode("utf-8", "replace")


def zip_truth(path):
    """Every text node of the XML parts that hold a user's text; attribute
    values where a format keeps names there."""
    out = []
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if not name.endswith(".xml") or name.startswith("docProps/") or name in (
                    "[Content_Types].xml", "meta.xml", "settings.xml", "manifest.xml") or \
                    "_rels/" in name or name.startswith("META-INF/"):
                continue
            root = ET.fromstring(z.read(name))
            for el in root.iter():
                if el.text:
                    out.append(el.text)
                if el.tail:
                    out.append(el.tail)
                for key, value in el.attrib.items():
                    if key.endswith("}name") and el.tag.endswith("}table") or \
                            (el.tag.endswith("}sheet") and key == "name"):
                        out.append(value)
                out.append(" ")
    return " ".join(out)


# --- sources ------------------------------------------------------------------

def man_pages(lang):
    folder = "/usr/share/man/%s" % lang if lang else "/usr/share/man"
    return sorted(glob.glob(folder + "/man[1-8]/*.gz"))


def render_man(page, device):
    source = gzip.open(page).read()
    if source.startswith(b".so ") or len(source) < 1500:
        return None
    if device == "pdf":
        ps = subprocess.run(["groff", "-man", "-K", "utf8", "-Tps"], input=source,
                            capture_output=True, check=False)
        if ps.returncode != 0 or not ps.stdout:
            return None
        r = subprocess.run(["ps2pdf", "-", "-"], input=ps.stdout, capture_output=True, check=False)
        return r.stdout if r.returncode == 0 and r.stdout.startswith(b"%PDF") else None
    args = ["groff", "-man", "-K", "utf8", "-T", device, "-rHY=0", "-P-c", "-P-b", "-P-o", "-P-u"]
    r = subprocess.run(args, input=source, capture_output=True, check=False)
    return r.stdout if r.returncode == 0 and r.stdout else None


def man_text(page):
    out = render_man(page, "utf8")
    return out.decode("utf-8", "replace") if out else None


# --- formats ------------------------------------------------------------------

def make_html():
    files = pick(glob.glob("/usr/share/doc/**/*.htm*", recursive=True), COUNTS["html"])
    for i, f in enumerate(files):
        save("html", i, "html", open(f, "rb").read(), html_truth)


def make_text():
    files = [f for f in glob.glob("/usr/share/doc/**/*", recursive=True)
             if re.search(r"(\.txt|README|NEWS|AUTHORS|THANKS|TODO)$", f)]
    chosen = []
    for f in pick(files, 4 * COUNTS["text"]):
        raw = open(f, "rb").read()
        try:
            raw.decode("utf-8")
        except UnicodeDecodeError:
            continue
        if b"\0" not in raw:
            chosen.append(raw)
        if len(chosen) == COUNTS["text"]:
            break
    for i, raw in enumerate(chosen):
        save("text", i, "txt", raw, lambda p: open(p, encoding="utf-8").read())


def make_pdf():
    pages = [(p, "") for p in man_pages("")]
    pages += [(p, l) for l in ("de", "fr") for p in man_pages(l)]
    random.shuffle(pages)
    made = 0
    for f in pick(glob.glob("/usr/share/doc/**/*.pdf", recursive=True), 5, 1000, 3 << 20):
        save("pdf", made, "pdf", open(f, "rb").read(), pdf_truth)
        made += 1
    for page, _ in pages:
        if made >= COUNTS["pdf"]:
            break
        pdf = render_man(page, "pdf")
        if pdf:
            save("pdf", made, "pdf", pdf, pdf_truth)
            made += 1


LEGACY = [("ru", "koi8-r"), ("ru", "cp1251"), ("ja", "shift_jis"), ("ja", "euc-jp"),
          ("de", "iso-8859-1"), ("fr", "cp1252"), ("pl", "iso-8859-2"), ("cs", "iso-8859-2"),
          ("ru", "utf-16-le"), ("ja", "utf-16-be"), ("de", "utf-16-le"), ("ko", "euc-kr")]


def make_legacy():
    per = COUNTS["legacy"] // len(LEGACY)
    made = 0
    for lang, enc in LEGACY:
        pages = man_pages(lang)
        random.shuffle(pages)
        done = 0
        for page in pages:
            if done >= per:
                break
            text = man_text(page)
            if not text:
                continue
            try:
                data = text.encode(enc)
            except UnicodeEncodeError:
                continue
            save("legacy", made, "txt", data, lambda p, e=enc: open(p, encoding=e).read())
            made += 1
            done += 1


def english_paragraphs():
    pages = man_pages("")
    random.shuffle(pages)
    for page in pages:
        text = man_text(page)
        if not text:
            continue
        paras = [re.sub(r"\s+", " ", p).strip() for p in re.split(r"\n\s*\n", text)]
        paras = [p for p in paras if len(p) > 60]
        if len(paras) >= 8:
            yield paras


def x(text):
    return html.escape(text, quote=True)


CT = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
      'package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/>'
      '</Types>')
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
A = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'
P = 'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"'
S = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
ODF = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
       'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
       'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
       'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
       'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
       'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"')


def wp(text):
    return "<w:p><w:r><w:t xml:space=\"preserve\">%s</w:t></w:r></w:p>" % x(text)


def ap(text):
    return "<a:p><a:r><a:t>%s</a:t></a:r></a:p>" % x(text)


def zip_bytes(entries):
    import io
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)
    return buf.getvalue()


def docx(paras):
    body, rest = paras[:-4], paras[-4:]
    return zip_bytes([
        ("[Content_Types].xml", CT),
        ("word/document.xml", "<w:document %s><w:body>%s</w:body></w:document>" %
         (W, "".join(wp(p) for p in body))),
        ("word/header1.xml", "<w:hdr %s>%s</w:hdr>" % (W, wp(rest[0]))),
        ("word/footer1.xml", "<w:ftr %s>%s</w:ftr>" % (W, wp(rest[1]))),
        ("word/footnotes.xml", "<w:footnotes %s><w:footnote w:id=\"1\">%s</w:footnote>"
         "</w:footnotes>" % (W, wp(rest[2]))),
        ("word/comments.xml", "<w:comments %s><w:comment w:id=\"0\">%s</w:comment>"
         "</w:comments>" % (W, wp(rest[3]))),
    ])


def xlsx(paras):
    shared, inline, sheet_names, comment = paras[:3], paras[3:-2], paras[-2], paras[-1]
    names = [w for w in re.findall(r"[^\W\d_]{4,}", sheet_names)][:2] or ["Data"]
    sst = "<sst %s>%s</sst>" % (S, "".join("<si><t>%s</t></si>" % x(p) for p in shared))
    rows = "".join('<row r="%d"><c r="A%d" t="s"><v>%d</v></c></row>' % (i + 1, i + 1, i)
                   for i in range(len(shared)))
    rows2 = "".join('<row r="%d"><c r="A%d" t="inlineStr"><is><t>%s</t></is></c>'
                    '<c r="B%d"><v>%d</v></c></row>' % (i + 1, i + 1, x(p), i + 1, i)
                    for i, p in enumerate(inline))
    sheets = "".join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (x(n), i + 1, i + 1)
                     for i, n in enumerate(names))
    return zip_bytes([
        ("[Content_Types].xml", CT),
        ("xl/workbook.xml", '<workbook %s xmlns:r="http://schemas.openxmlformats.org/'
         'officeDocument/2006/relationships"><sheets>%s</sheets></workbook>' % (S, sheets)),
        ("xl/sharedStrings.xml", sst),
        ("xl/worksheets/sheet1.xml", "<worksheet %s><sheetData>%s</sheetData></worksheet>" %
         (S, rows)),
        ("xl/worksheets/sheet2.xml", "<worksheet %s><sheetData>%s</sheetData></worksheet>" %
         (S, rows2)),
        ("xl/comments1.xml", "<comments %s><authors><author>Recall</author></authors>"
         "<commentList><comment ref=\"A1\" authorId=\"0\"><text><r><t>%s</t></r></text>"
         "</comment></commentList></comments>" % (S, x(comment))),
    ])


def pptx(paras):
    slides, notes = paras[:len(paras) // 2], paras[len(paras) // 2:]
    entries = [("[Content_Types].xml", CT)]
    for i, p in enumerate(slides):
        entries.append(("ppt/slides/slide%d.xml" % (i + 1),
                        "<p:sld %s %s><p:cSld><p:spTree><p:sp><p:txBody>%s</p:txBody></p:sp>"
                        "</p:spTree></p:cSld></p:sld>" % (A, P, ap(p))))
    for i, p in enumerate(notes[:-1]):
        entries.append(("ppt/notesSlides/notesSlide%d.xml" % (i + 1),
                        "<p:notes %s %s><p:cSld><p:spTree><p:sp><p:txBody>%s</p:txBody></p:sp>"
                        "</p:spTree></p:cSld></p:notes>" % (A, P, ap(p))))
    entries.append(("ppt/comments/comment1.xml",
                    "<p:cmLst %s><p:cm authorId=\"0\"><p:text>%s</p:text></p:cm></p:cmLst>" %
                    (P, x(notes[-1]))))
    return zip_bytes(entries)


def odf(kind, paras):
    mime = "application/vnd.oasis.opendocument." + {"odt": "text", "ods": "spreadsheet",
                                                     "odp": "presentation"}[kind]
    tp = lambda t: "<text:p>%s</text:p>" % x(t)
    if kind == "odt":
        body = "<office:text>%s<text:p>%s<text:note text:note-class=\"footnote\"><text:note-body>" \
               "%s</text:note-body></text:note></text:p><office:annotation>%s" \
               "</office:annotation></office:text>" % (
                   "".join(tp(p) for p in paras[:-4]), x(paras[-4]), tp(paras[-3]), tp(paras[-2]))
        styles_text = paras[-1]
    elif kind == "ods":
        names = re.findall(r"[^\W\d_]{4,}", paras[-2])[:2] or ["Data"]
        cells = "".join("<table:table-row><table:table-cell>%s</table:table-cell>"
                        "</table:table-row>" % tp(p) for p in paras[:-2])
        body = "<office:spreadsheet><table:table table:name=\"%s\">%s</table:table>" \
               "<table:table table:name=\"%s\"/></office:spreadsheet>" % (
                   x(names[0]), cells, x(names[-1]))
        styles_text = paras[-1]
    else:
        half = (len(paras) - 1) // 2
        pages = "".join(
            "<draw:page draw:name=\"page%d\"><draw:frame><draw:text-box>%s</draw:text-box>"
            "</draw:frame><presentation:notes><draw:frame><draw:text-box>%s</draw:text-box>"
            "</draw:frame></presentation:notes></draw:page>" % (i + 1, tp(a), tp(b))
            for i, (a, b) in enumerate(zip(paras[:half], paras[half:2 * half])))
        body = "<office:presentation>%s</office:presentation>" % pages
        styles_text = paras[-1]
    content = "<office:document-content %s><office:body>%s</office:body>" \
              "</office:document-content>" % (ODF, body)
    styles = "<office:document-styles %s><office:master-styles><style:master-page>" \
             "<style:footer>%s</style:footer></style:master-page></office:master-styles>" \
             "</office:document-styles>" % (ODF, tp(styles_text))
    return zip_bytes([("mimetype", mime), ("content.xml", content), ("styles.xml", styles)])


def make_office():
    source = english_paragraphs()
    for kind in ("docx", "xlsx", "pptx", "odt", "ods", "odp"):
        for i in range(COUNTS[kind]):
            paras = next(source)[:12]
            data = {"docx": docx, "xlsx": xlsx, "pptx": pptx}.get(kind)
            blob = data(paras) if data else odf(kind, paras)
            save(kind, i, kind, blob, zip_truth)


for step in (make_html, make_text, make_pdf, make_legacy, make_office):
    step()
