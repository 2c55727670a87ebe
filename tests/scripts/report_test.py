#!/usr/bin/env python3
"""Tests of scripts/zovek-report on the files in report-fixtures/.

    report_test.py page      the pages' content, read from their HTML
    report_test.py browser   the pages in headless Chromium: drawn, sortable, no console
                             errors (status 77, skipped, without chromium)
    report_test.py inputs    bad inputs: one ERROR! line, status 2, no page written
    report_test.py zovek ZOVEK
                             the report of a real run of the README's pair scan (status 77,
                             skipped, while the program has no --details option)
"""

import html.parser
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[1]
REPORT = REPO / "scripts" / "zovek-report"
FIXTURES = HERE / "report-fixtures"
SCRATCH = Path(tempfile.mkdtemp(prefix="zovek-report-test."))

# The page's cell and histogram colours.
CELL_COLOURS = {"cell-H": (0xF4, 0xA5, 0x82), "cell-L": (0x92, 0xC5, 0xDE),
                "cell-O": (0xE0, 0xE0, 0xE0)}
BAR_COLOUR = (0x6A, 0x51, 0xA3)
HEADER_COLOUR = (0xF0, 0xF0, 0xF0)


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def ok(message):
    print(f"ok: {message}")


# ---- running the report ---------------------------------------------------------------------

def fixture(stem, folder=FIXTURES):
    """The report's options for the fixture files STEM.*: the result and details files, and the
    permutation maxima and log when there are such files."""
    args = ["--result", str(folder / f"{stem}.result.txt"),
            "--details", str(folder / f"{stem}.details.tsv")]
    for option, suffix in (("--perm-maxima", "maxima.txt"), ("--log", "log.txt")):
        if (folder / f"{stem}.{suffix}").exists():
            args += [option, str(folder / f"{stem}.{suffix}")]
    return args


def report(args, output, cwd=None):
    return subprocess.run([str(REPORT), *args, "-o", str(output)], capture_output=True, text=True,
                          cwd=cwd)


def check_self_contained(page):
    text = page.read_text(encoding="utf-8")
    outside = re.findall(r"(?i)\b(?:src|href|action)\s*=\s*(?![\"']?#)[^\s>]*|url\(|@import|"
                         r"https?:|//[a-z]", text)
    check(not outside, f"{page.name} refers to something outside itself: {outside[:3]}")


def make_page(stem, folder=FIXTURES):
    page = SCRATCH / f"{stem}.html"
    run = report(fixture(stem, folder), page)
    check(run.returncode == 0 and run.stderr == "",
          f"the report of {stem} failed ({run.returncode}): {run.stderr}")
    check_self_contained(page)
    return page


def write_many(folder, amount):
    """A binary pair run of `amount` results, more than the page draws grids for: pair k is
    xk × yk' with the statistic 60 - k, where k' is the k-th letter after a."""
    folder.mkdir(exist_ok=True)
    details = ["\t".join("rank marker1 marker2 statistic count p_value subjects hlo affected "
                         "unaffected".split())]
    result = ["FirstSNP           SecondSNP          Chi-square pValue"]
    for k in range(1, amount + 1):
        first, second, p_value = f"x{k}", f"y{chr(ord('a') + k)}", (k + 1) / 1000
        details.append("\t".join([str(k), first, second, str(60.0 - k), str(k), repr(p_value),
                                  "45", "LOH/OHO/HOL", "1,2,3/4,5,6/7,8,9", "0,0,0/0,0,0/0,0,0"]))
        result.append(f"{first:<18} {second:<18} {60 - k:<10} {p_value:.3g}")
    (folder / "many.details.tsv").write_text("\n".join(details) + "\n")
    (folder / "many.result.txt").write_text("\n".join(result) + "\n")


# ---- reading the HTML -----------------------------------------------------------------------

class Element:
    def __init__(self, tag, attributes, parent):
        self.tag, self.attributes, self.parent = tag, dict(attributes), parent
        self.children, self.parts = [], []

    def classes(self):
        return (self.attributes.get("class") or "").split()

    def text(self):
        return "".join(part if isinstance(part, str) else part.text() for part in self.parts)

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find(self, tag=None, css=None):
        return [e for e in self.walk() if (tag is None or e.tag == tag) and
                (css is None or css in e.classes())]


class Tree(html.parser.HTMLParser):
    VOID = {"br", "meta", "img", "hr", "input", "link"}

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.root = self.current = Element("#document", {}, None)
        self.feed(text)
        self.close()

    def handle_starttag(self, tag, attributes):
        element = Element(tag, attributes, self.current)
        self.current.children.append(element)
        self.current.parts.append(element)
        if tag not in self.VOID:
            self.current = element

    def handle_startendtag(self, tag, attributes):
        element = Element(tag, attributes, self.current)
        self.current.children.append(element)
        self.current.parts.append(element)

    def handle_endtag(self, tag):
        element = self.current
        while element is not None and element.tag != tag:
            element = element.parent
        check(element is not None and element.parent is not None, f"a stray </{tag}>")
        self.current = element.parent

    def handle_data(self, data):
        self.current.parts.append(data)

    def by_id(self, element_id):
        found = [e for e in self.root.walk() if e.attributes.get("id") == element_id]
        check(len(found) <= 1, f"{len(found)} elements with the id {element_id}")
        return found[0] if found else None


def page_tree(page):
    return Tree(page.read_text(encoding="utf-8"))


def table_rows(table):
    """The text of every cell of the table's body, row by row."""
    return [[td.text() for td in tr.find("td")] for tr in table.find("tbody")[0].find("tr")]


def header_titles(table):
    return [th.text() for th in table.find("thead")[0].find("th")]


def grid_cells(tree, rank):
    """The grid of `rank`: its cells row by row as (label class, text), and its header texts."""
    grid = tree.by_id(f"grid-{rank}")
    check(grid is not None, f"no grid-{rank}")
    rows = []
    for tr in grid.find("tr"):
        cells = [(next(c for c in td.classes() if c.startswith("cell-")), td.text())
                 for td in tr.find("td")]
        if cells:
            rows.append(cells)
    return rows, [th.text() for th in grid.find("th")]


# ---- page: what the HTML holds --------------------------------------------------------------

def test_page():
    tree = page_tree(make_page("binary"))
    table = tree.by_id("results-table")
    check(table is not None and table.tag == "table", "no results table")
    check(header_titles(table) == ["Rank", "Marker 1", "Marker 2", "Chi-square", "Count",
                                   "p-value", "Subjects", "HLO"],
          f"results table titles {header_titles(table)}")
    expected = [["1", "snp3", "snp7", "63.4832", "0", "0.001", "396", "LLO/OHH/LHO"],
                ["2", "snp7", "snp9", "37.5426", "0", "0.001", "392", "LOO/HOO/HOO"],
                ["3", "snp3", "snp11", "34.8074", "0", "0.001", "396", "LOL/HOH/OOO"]]
    check(table_rows(table) == expected, f"results table rows {table_rows(table)}")

    grids = tree.by_id("genotype-grids")
    check([child.attributes.get("id") for child in grids.children] ==
          ["grid-1", "grid-2", "grid-3"], "the grids are not grid-1 .. grid-3")
    rows, headers = grid_cells(tree, 1)
    # The README's snp3 x snp7: affected/unaffected per cell, rows the codes of snp3.
    check([[label for label, _ in row] for row in rows] ==
          [["cell-L", "cell-L", "cell-O"], ["cell-O", "cell-H", "cell-H"],
           ["cell-L", "cell-H", "cell-O"]], f"grid-1 labels {rows}")
    check([[text for _, text in row] for row in rows] ==
          [["L18/71", "L22/64", "O6/7"], ["O27/58", "H53/22", "H13/6"], ["L1/9", "H10/6", "O3/0"]],
          f"grid-1 counts {rows}")
    check(headers == ["", "snp7", "snp3", "0", "1", "2", "0", "1", "2"],
          f"grid-1 headers {headers}")

    maxima = [float(line) for line in (FIXTURES / "binary.maxima.txt").read_text().split()]
    histogram = tree.by_id("maxima-histogram")
    check(histogram is not None and histogram.find("svg"), "no histogram")
    bars = histogram.find("rect", "bar")
    counted = sum(int(bar.text().split()[0]) for bar in bars)
    check(len(bars) == round(math.sqrt(len(maxima))) and counted == len(maxima),
          f"{len(bars)} bars holding {counted} maxima")
    check(len(histogram.find("line", "observed")) == 3, "not one line per reported result")
    threshold = sorted(maxima)[math.ceil(0.95 * len(maxima)) - 1]
    lines = histogram.find("line", "threshold")
    check(len(lines) == 1 and "%.6g" % threshold in lines[0].text(),
          f"the threshold is not the {math.ceil(0.95 * len(maxima))}-th smallest maximum, "
          f"{threshold}")

    summary = tree.by_id("marker-summary")
    check(table_rows(summary) == [["snp3", "2", "snp7", "1", "63.4832", "0.001"],
                                  ["snp7", "2", "snp3", "1", "63.4832", "0.001"],
                                  ["snp9", "1", "snp7", "2", "37.5426", "0.001"],
                                  ["snp11", "1", "snp3", "3", "34.8074", "0.001"]],
          f"marker summary {table_rows(summary)}")
    provenance = [[th.text() for th in tr.find("th")] + [td.text() for td in tr.find("td")]
                  for tr in tree.by_id("provenance").find("tr")]
    log = [line.split(": ", 1) for line in (FIXTURES / "binary.log.txt").read_text().splitlines()]
    check(provenance == log, "the run table is not the log")
    check(not tree.root.find(css="run-error"), "a completed run shown as failed")
    failed = edited("binary", "log.txt", lambda lines: [*lines[:-1], "status: 255",
                                                         "error: Unable to open outfile"],
                    "failed-log")
    tree_of_failed = page_tree(make_page("binary", failed))
    check([td.text() for td in tree_of_failed.root.find(css="run-error")] ==
          ["255", "Unable to open outfile"], "a failed run's status and error not marked")
    ok("binary pairs: table, grids, histogram, markers, run")

    tree = page_tree(make_page("continuous"))
    rows, headers = grid_cells(tree, 1)
    check(len(rows) == 3 and all(len(row) == 4 for row in rows), "grid-1 is not 3 x 4")
    check(rows[0][3] == ("cell-O", "On 0mean NA") and rows[1][1] == ("cell-H", "Hn 60mean 0.85"),
          f"continuous cells {rows[0][3]} {rows[1][1]}")
    check(headers == ["", "rs40", "rs12", "0", "1", "2", "3", "0", "1", "2"],
          f"grid-1 headers {headers}")
    check(header_titles(tree.by_id("results-table"))[3] == "F-test", "no F-test column")
    check(tree.by_id("maxima-histogram") is None, "a histogram without maxima")
    ok("continuous pairs: a 3 x 4 grid with an empty cell's mean")

    tree = page_tree(make_page("survival"))
    rows, _ = grid_cells(tree, 2)
    check(rows[0][2] == ("cell-H", "Hn 98 events"), f"survival cell {rows[0][2]}")
    check(header_titles(tree.by_id("results-table"))[3] == "Statistic" and
          table_rows(tree.by_id("results-table"))[1][3:6] == ["15.4375", "9", "0.1"],
          "survival results without a statistic column in the result file")
    ok("survival pairs of a result file without statistics")

    tree = page_tree(make_page("multi"))
    rows, headers = grid_cells(tree, 1)
    check(rows == [[("cell-L", "Ln 120"), ("cell-O", "On 150"), ("cell-H", "Hn 40")]],
          f"multi-trait cells {rows}")
    check(headers == ["", "snpA", "", "0", "1", "2", ""], f"single-marker headers {headers}")
    check(header_titles(tree.by_id("results-table"))[:3] == ["Rank", "Marker", "F-test"],
          "single-marker titles")
    summary = tree.by_id("marker-summary")
    check(summary is not None and not summary.find("table"), "a pair summary of single markers")
    ok("multi-trait single markers")

    tree = page_tree(make_page("traditional"))
    rows, _ = grid_cells(tree, 1)
    check(rows == [[("cell-none", "40/130"), ("cell-none", "90/100"), ("cell-none", "23/17")]],
          f"unlabelled cells {rows}")
    check("no labels" in tree.root.text(), "no legend entry for unlabelled cells")
    ok("cells without labels")

    write_many(SCRATCH / "many", 25)
    tree = page_tree(make_page("many", SCRATCH / "many"))
    grids = tree.by_id("genotype-grids").children
    check([g.attributes.get("id") for g in grids] == [f"grid-{k}" for k in range(1, 21)],
          f"{len(grids)} grids for 25 results")
    links = [a.attributes["href"] for a in tree.by_id("results-table").find("a")]
    check(links == [f"#grid-{k}" for k in range(1, 21)], "rank links to missing grids")
    check(len(table_rows(tree.by_id("results-table"))) == 25, "not 25 results listed")
    ok("20 grids of 25 results")


# ---- browser: the pages as Chromium draws them ----------------------------------------------

WINDOW = (1200, 2000)

# Appended to a copy of a page: notes where the page drew its parts, then sorts the results
# table by clicking column titles, and writes what it saw into the page.
PROBE = """<script>
(function () {
  var box = function (e) {
    var r = e.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];
  };
  var table = document.getElementById("results-table");
  var titles = table.tHead.rows[0].cells;
  var ranks = function () {
    return Array.prototype.map.call(table.tBodies[0].rows,
                                    function (r) { return r.cells[0].textContent; });
  };
  var probe = {script: document.body.dataset.script || "", table: box(table), cells: [],
               orders: []};
  document.querySelectorAll("#grid-1 td.cell").forEach(function (td) {
    probe.cells.push([td.className.split(" ")[1], box(td)]);
  });
  var svg = document.querySelector("#maxima-histogram svg");
  probe.histogram = svg ? box(svg) : null;
  [0, 0, 3, 2].forEach(function (column) {
    titles[column].click();
    probe.orders.push(ranks());
  });
  var out = document.createElement("pre");
  out.id = "test-probe";
  out.textContent = JSON.stringify(probe);
  document.body.appendChild(out);
})();
</script>
"""


def chromium(*args):
    profile = tempfile.mkdtemp(dir=SCRATCH, prefix="profile.")
    command = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               f"--user-data-dir={profile}", f"--window-size={WINDOW[0]},{WINDOW[1]}",
               "--force-device-scale-factor=1", "--hide-scrollbars", "--enable-logging=stderr",
               "--v=0"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    run = subprocess.run(command + list(args), capture_output=True, text=True, cwd=SCRATCH,
                         timeout=120)
    check(run.returncode == 0, f"chromium failed ({run.returncode}): {run.stderr[-2000:]}")
    return run


def console_lines(log):
    return [line for line in log.splitlines() if ":CONSOLE" in line]


def with_script(page, script, name):
    copy = SCRATCH / name
    copy.write_text(page.read_text(encoding="utf-8").replace("</body>", script + "</body>"),
                    encoding="utf-8")
    return copy


def probe(page):
    """Runs the page with the probe in Chromium: what the probe saw, and the console lines."""
    run = chromium("--dump-dom", with_script(page, PROBE, f"probed-{page.name}").as_uri())
    found = Tree(run.stdout).by_id("test-probe")
    check(found is not None, f"the probe of {page.name} wrote nothing: {run.stdout[-500:]}")
    return json.loads(found.text()), console_lines(run.stderr)


def read_png(path):
    """The pixels of an 8-bit RGB or RGBA PNG without interlacing: (width, height, rows), each
    row a bytes object of width * channels values."""
    data = path.read_bytes()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    position, compressed = 8, []
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check(depth == 8 and colour in (2, 6) and interlace == 0,
                  f"{path}: a PNG of depth {depth}, colour type {colour}")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            compressed.append(body)
        position += 12 + length
    raw = zlib.decompress(b"".join(compressed))
    stride = width * channels
    rows, previous = [], bytes(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b, c = previous[i], previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = rows[-1]
    return width, channels, rows


def region(image, box, inset=2):
    """The colours of the pixels inside `box` (left, top, width, height), `inset` pixels in, row
    by row."""
    width, channels, rows = image
    left, top = int(box[0]) + inset, int(box[1]) + inset
    right = min(int(box[0] + box[2]) - inset, width)
    bottom = min(int(box[1] + box[3]) - inset, len(rows))
    check(right > left and bottom > top, f"the box {box} lies outside the screenshot")
    return [[tuple(rows[y][x * channels:x * channels + 3]) for x in range(left, right)]
            for y in range(top, bottom)]


def pixels(image, box):
    return [colour for row in region(image, box) for colour in row]


def rows_with(rows, colour_test):
    return sum(any(colour_test(*colour) for colour in row) for row in rows)


def test_browser():
    if shutil.which("chromium") is None:
        print("skipped: chromium is not installed (scripts/setup.sh installs it)")
        sys.exit(77)
    # The console check must see an error where there is one.
    page = make_page("binary")
    broken = with_script(page, "<script>undefinedReportFunction();</script>", "broken.html")
    log = chromium("--dump-dom", broken.as_uri()).stderr
    check(any("Uncaught" in line for line in console_lines(log)),
          f"chromium's log does not show a script error: {log[-1500:]}")

    seen, console = probe(page)
    check(seen["script"] == "ran", "the page's script did not run to its end")
    check(console == [], f"console messages: {console}")
    check(seen["orders"] == [["1", "2", "3"], ["3", "2", "1"], ["3", "2", "1"], ["3", "1", "2"]],
          f"the results table sorts as {seen['orders']}")
    check(len(seen["cells"]) == 9 and seen["histogram"] is not None,
          f"{len(seen['cells'])} cells in grid-1, histogram {seen['histogram']}")

    screenshot = SCRATCH / "binary.png"
    chromium(f"--screenshot={screenshot}", page.as_uri())
    image = read_png(screenshot)
    for label, box in seen["cells"]:
        colours = pixels(image, box)
        share = colours.count(CELL_COLOURS[label]) / len(colours)
        check(share > 0.5, f"a {label} cell of grid-1 at {box} has its colour on {share:.0%}")
    histogram = region(image, seen["histogram"])
    check(sum(row.count(BAR_COLOUR) for row in histogram) > 2000,
          "the histogram's bars are not drawn")
    # Lines, not only their labels: most rows of the plot cross them.
    check(rows_with(histogram, lambda r, g, b: r > 150 and g < 90 and b < 100) > 150,
          "the observed statistics are not marked")
    check(rows_with(histogram, lambda r, g, b: g > r + 40 and g > b + 20) > 100,
          "the threshold is not marked")
    table = pixels(image, seen["table"])
    check(table.count(HEADER_COLOUR) > 1000 and sum(sum(c) < 300 for c in table) > 300,
          "the results table is not drawn")
    ok("binary page: drawn grid cells, histogram and table; sorting; no console messages")

    write_many(SCRATCH / "many", 25)
    seen, console = probe(make_page("many", SCRATCH / "many"))
    ranks = [str(k) for k in range(1, 26)]
    names = sorted(ranks, key=lambda k: f"y{chr(ord('a') + int(k))}")
    check(seen["orders"] == [ranks, ranks[::-1], ranks[::-1], names] and console == [],
          f"25 results sort as {seen['orders']}, console {console}")
    ok("numeric and text sorting of 25 results")


# ---- inputs: bad inputs ---------------------------------------------------------------------

def edited(stem, suffix, edit, name):
    """A copy of the fixture STEM.SUFFIX whose lines went through `edit` (a function of the list
    of lines), with the fixture's other files beside it; returns the copy's folder."""
    folder = SCRATCH / name
    folder.mkdir()
    for source in FIXTURES.glob(f"{stem}.*"):
        shutil.copy(source, folder)
    target = folder / f"{stem}.{suffix}"
    lines = edit(target.read_text().splitlines())
    target.write_text("".join(line + "\n" for line in lines))
    return folder


def replace_field(line_number, column, value):
    def edit(lines):
        fields = lines[line_number].split("\t")
        fields[column] = value
        lines[line_number] = "\t".join(fields)
        return lines
    return edit


def expect_refused(args, why, output):
    run = report(args, output)
    lines = run.stderr.splitlines()
    check(run.returncode == 2, f"{why}: status {run.returncode}, stderr {run.stderr!r}")
    check(len(lines) == 1 and lines[0].startswith("ERROR! ") and run.stdout == "",
          f"{why}: not one ERROR! line: {run.stderr!r}")
    return lines[0]


def test_inputs():
    cases = [
        ("details", lambda lines: lines + ["4\tsnp1\tsnp2\t1"], "a short details row", "line 5"),
        ("details", replace_field(1, 7, "LLX/OHH/LHO"), "a label other than H, L, O", "label"),
        ("details", replace_field(1, 8, "18,22/27,53,13/1,10,3"), "a ragged cell table",
         "do not form a table"),
        ("details", replace_field(2, 8, "50,10/30,42/8,3"), "tables of two shapes",
         "different shapes"),
        ("details", replace_field(1, 6, "397"), "subjects that are not the cells' sum",
         "396 subjects"),
        ("details", replace_field(1, 4, "zero"), "a count that is not a number", "count"),
        ("details", replace_field(3, 0, "4"), "a rank out of order", "line 4"),
        ("details", replace_field(1, 5, "1.5"), "a p-value above 1", "p-value"),
        ("details", replace_field(1, 5, "0.0015"), "a p-value that fits no count",
         "is not (count + 1) / (permutations + 1)"),
        ("details", replace_field(2, 5, "0.002"), "p-values of two permutation counts",
         "imply 499 permutations"),
        ("details", lambda lines: ["rank\tmarker1\tmarker2\tstatistic"] + lines[1:],
         "a header of no details file", "header"),
        ("result", lambda lines: lines[:3], "a result file with a result less",
         "lists 2 results"),
        ("result", lambda lines: [lines[0], lines[1].replace("snp7", "snp8"), *lines[2:]],
         "another marker in the result file", "rank 1"),
        ("result", lambda lines: [lines[0], lines[1].replace("63.483", "63.484"), *lines[2:]],
         "another statistic in the result file", "rank 1"),
        ("result", lambda lines: [*lines[:3], lines[3].replace("0.001", "0.002")],
         "another p-value in the result file", "rank 3"),
        ("result", lambda lines: [lines[0].replace("Chi-square", "F-test"), *lines[1:]],
         "an F-test result of binary data", "F-test"),
        ("result", lambda lines: [lines[0].replace("FirstSNP           SecondSNP", "SNP")]
         + lines[1:], "a single-marker result of pairs", "header"),
        ("maxima", lambda lines: lines[:5] + ["1.5x"] + lines[5:], "a maximum that is no number",
         "line 6"),
        ("maxima", lambda lines: [], "no maxima", "no maxima"),
        ("maxima", lambda lines: lines[1:], "the maxima of another run",
         "maxima.txt tells of 998 permutations"),
        ("log", lambda lines: [l.replace("permutations: 999", "permutations: 99") for l in lines],
         "the log of another run", "log.txt tells of 99 permutations"),
        ("log", lambda lines: lines + ["a line without its key"], "a log line without a key",
         "key: value"),
    ]
    output = SCRATCH / "out" / "report.html"
    output.parent.mkdir()
    for number, (what, edit, why, phrase) in enumerate(cases):
        suffix = {"details": "details.tsv", "result": "result.txt", "maxima": "maxima.txt",
                  "log": "log.txt"}[what]
        folder = edited("binary", suffix, edit, f"case{number}")
        message = expect_refused(fixture("binary", folder), why, output)
        check(phrase in message, f"{why}: the message does not say {phrase!r}: {message}")
    check(list(output.parent.iterdir()) == [], "a refused input left a file behind")
    ok(f"{len(cases)} malformed or mismatched inputs refused, nothing written")

    args = fixture("binary")
    missing = [a if not a.endswith("details.tsv") else str(SCRATCH / "none.tsv") for a in args]
    check("none.tsv" in expect_refused(missing, "a missing details file", output),
          "the message does not name the missing file")
    expect_refused(args[:2], "no details option", output)
    expect_refused(args, "a missing output folder", SCRATCH / "no-such-folder" / "r.html")
    check(list(output.parent.iterdir()) == [], "a refused run left a file behind")
    ok("missing files and options refused")

    run = report(args, output)
    check(run.returncode == 0, f"the fixture's report failed: {run.stderr}")
    earlier = output.read_bytes()
    expect_refused(fixture("binary", edited("binary", "details.tsv", replace_field(2, 7, "L"),
                                            "late")), "a bad row after good ones", output)
    check(output.read_bytes() == earlier and sorted(output.parent.iterdir()) == [output],
          "a refused run changed the earlier page or left a temporary file")
    ok("a refused run keeps the earlier page")


# ---- zovek: a real run ----------------------------------------------------------------------

def test_zovek(zovek):
    run = subprocess.run(
        [os.path.abspath(zovek), "--maxT", "--sequential", "-d", "2", "--binary", "--hlo-mode",
         "--one-cell-approach", "--h-vs-l", "-n", "3", "-p", "999", "-r", "17", "-o", "result.txt",
         "--details", "details.tsv", "--perm-maxima", "maxima.txt", "--log", "log.txt",
         str(REPO / "examples" / "pairs_binary.txt")], capture_output=True, text=True, cwd=SCRATCH)
    if "Unknown command option: --details" in run.stdout:
        print("skipped: this zovek has no --details option")
        sys.exit(77)
    check(run.returncode == 0, f"zovek failed ({run.returncode}): {run.stdout} {run.stderr}")
    page = SCRATCH / "real.html"
    made = report(["--result", "result.txt", "--details", "details.tsv", "--perm-maxima",
                   "maxima.txt", "--log", "log.txt"], page, cwd=SCRATCH)
    check(made.returncode == 0, f"the report of the real run failed: {made.stderr}")
    tree = page_tree(page)
    rows, _ = grid_cells(tree, 1)
    check(table_rows(tree.by_id("results-table"))[0][:3] == ["1", "snp3", "snp7"] and
          rows[1] == [("cell-O", "O27/58"), ("cell-H", "H53/22"), ("cell-H", "H13/6")],
          f"the real run's first pair: {rows}")
    bars = tree.by_id("maxima-histogram").find("rect", "bar")
    check(sum(int(bar.text().split()[0]) for bar in bars) == 999, "not 999 maxima drawn")
    ok("the report of the README's pair scan")


def main():
    tests = {"page": test_page, "browser": test_browser, "inputs": test_inputs}
    try:
        if len(sys.argv) == 3 and sys.argv[1] == "zovek":
            test_zovek(sys.argv[2])
        elif len(sys.argv) == 2 and sys.argv[1] in tests:
            tests[sys.argv[1]]()
        else:
            fail(f"usage: {sys.argv[0]} page|browser|inputs|zovek ZOVEK")
    finally:
        shutil.rmtree(SCRATCH, ignore_errors=True)


if __name__ == "__main__":
    main()
