#!/usr/bin/python3
"""The route file parsers held against independent readings of the same files.

For each fixture, and for large generated files whose tokens fall across the reader's chunks, what the parser
hands a sink (kalmo_route_dump) must equal, line for line, a reading made here: Python's xml.etree for GPX and
KML, plain Python for itineraries, with the rules of what a file carries written again (every rte a route; else
every trk a path; else the waypoints one route; KML paths, else its points; coordinates exact to seven decimals,
rounded half away from zero; the points that cannot be placed left out with their lines). That reading is in
turn held against GPSBabel's reading of the GPX and itinerary files: the same points in the same order, the
same coordinates (to GPSBabel's six decimals) and names.

Usage: route_readers.py KALMO_ROUTE_DUMP FIXTURES_FOLDER
"""
import csv
import io
import os
import random
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import xml.parsers.expat
from decimal import ROUND_HALF_UP, Decimal

DUMP = FIXTURES = None  # set by main
GPX_SPACES = ("http://www.topografix.com/GPX/1/0", "http://www.topografix.com/GPX/1/1", "")
TRIP = "http://www.garmin.com/xmlschemas/TripExtensions/v1"
KML_SPACES = ("http://www.opengis.net/kml/2.2", "http://earth.google.com/kml/2.2",
              "http://earth.google.com/kml/2.1", "http://earth.google.com/kml/2.0", "")
GX = "http://www.google.com/kml/ext/2.2"
BLANKS = " \t\r\n"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what, file=sys.stderr)


# --- coordinates and the reasons a point is left out -----------------------------------------------------------

def quoted(text):
    data = text.encode()
    if len(data) > 32:
        end = 32
        while end > 0 and data[end] & 0xC0 == 0x80:
            end -= 1
        text = data[:end].decode() + "…"
    return "„" + text + "“"


def degrees(text, limit, what):
    """(value, None) or (None, why)."""
    stripped = text.strip(BLANKS)
    if not re.fullmatch(r"[+-]?(\d+\.?\d*|\.\d+)", stripped):
        return None, f"{what} {quoted(text)} ist keine Dezimalzahl"
    value = Decimal(stripped).quantize(Decimal("1e-7"), rounding=ROUND_HALF_UP)
    if abs(value) > limit:
        return None, f"{what} {quoted(text)} liegt jenseits von ±{limit}°"
    return (value if value != 0 else Decimal("0.0000000")), None


def coordinates(latitude, longitude):
    """((lat, lon), None) or (None, why), from the texts (None where missing)."""
    if latitude is None and longitude is None:
        return None, "keine Koordinaten"
    if latitude is None or longitude is None:
        return None, "keine Länge" if longitude is None else "keine Breite"
    lat, why = degrees(latitude, 90, "Breite")
    if why:
        return None, why
    lon, why = degrees(longitude, 180, "Länge")
    if why:
        return None, why
    return (lat, lon), None


def point_line(line, place, role, name):
    return f"point\t{line}\t{place[0]:.7f}\t{place[1]:.7f}\t{role}\t{name}\n"


def path_lines(name, points):
    text = f"path\t{name}\t{len(points)}\n"
    for lat, lon, point_name in points:
        text += f"\t{lat:.7f}\t{lon:.7f}" + (f"\t{point_name}" if point_name else "") + "\n"
    return text


# --- XML with the line of each element --------------------------------------------------------------------------

def parse_xml(data):
    """The root and the line of each element (by id): a second pass of the parser gives the lines of the start tags
    in document order, which is the order in which the tree is walked."""
    root = ElementTree.fromstring(data)
    starts = []
    parser = xml.parsers.expat.ParserCreate()
    parser.StartElementHandler = lambda *_: starts.append(parser.CurrentLineNumber)
    parser.Parse(data, True)
    elements = list(root.iter())
    assert len(elements) == len(starts)
    return root, {id(element): line for element, line in zip(elements, starts)}


def split_tag(tag):
    if tag.startswith("{"):
        space, local = tag[1:].split("}", 1)
        return space, local
    return "", tag


def text_of(element):
    return (element.text or "").strip(BLANKS) if element is not None else ""


# --- GPX ---------------------------------------------------------------------------------------------------------

def read_gpx(data):
    """The dump expected of a GPX file, and the points in file order for GPSBabel: kind -> [(place or None, name)]."""
    root, lines = parse_xml(data)
    space, local = split_tag(root.tag)
    assert local == "gpx" and space in GPX_SPACES
    g = "{%s}" % space if space else ""

    def chosen(element, fields=("name", "cmt", "desc")):
        for field in fields:
            text = text_of(element.find(g + field))
            if text:
                return text
        return ""

    def place_of(element):
        return coordinates(element.get("lat"), element.get("lon"))

    routes = [rte for rte in root.findall(g + "rte") if rte.find(g + "rtept") is not None]
    tracks = [trk for trk in root.findall(g + "trk") if trk.find(f"{g}trkseg/{g}trkpt") is not None]
    waypoints = root.findall(g + "wpt")
    out = ""
    order = {}
    if routes:
        order["routes"] = []
        for rte in routes:
            out += f"route\t{chosen(rte)}\n"
            for rtept in rte.findall(g + "rtept"):
                place, why = place_of(rtept)
                role = "pass"
                for element in rtept.iter():
                    if element.tag == "{%s}ViaPoint" % TRIP:
                        role = "stop"
                    elif element.tag == "{%s}ShapingPoint" % TRIP:
                        role = "pass"
                name = chosen(rtept)
                out += point_line(lines[id(rtept)], place, role, name) if place else \
                    f"leftout\t{lines[id(rtept)]}\t{why}\n"
                order["routes"].append((place, name))
            out += "end\n"
    elif tracks:
        order["tracks"] = []
        for trk in tracks:
            points = []
            for trkpt in trk.findall(f"{g}trkseg/{g}trkpt"):
                place, why = place_of(trkpt)
                name = chosen(trkpt, ("name",))
                if place:
                    points.append((place[0], place[1], name))
                else:
                    out += f"leftout\t{lines[id(trkpt)]}\t{why}\n"
                order["tracks"].append((place, name))
            if points:
                out += path_lines(chosen(trk), points)
    elif waypoints:
        order["waypoints"] = []
        out += "route\t\n"
        for wpt in waypoints:
            place, why = place_of(wpt)
            name = chosen(wpt)
            out += point_line(lines[id(wpt)], place, "pass", name) if place else f"leftout\t{lines[id(wpt)]}\t{why}\n"
            order["waypoints"].append((place, name))
        out += "end\n"
    return out, order


# --- KML ---------------------------------------------------------------------------------------------------------

def kml_tuples(text, first_line):
    """The tuples of a coordinates text with their lines: blanks end a tuple unless a comma is beside them."""
    tuples, current, line, start_line, ended = [], "", first_line, first_line, False
    for c in text:
        if c in BLANKS:
            if current and not current.endswith(","):
                ended = True
        else:
            if ended and c != ",":
                tuples.append((current, start_line))
                current = ""
            ended = False
            if not current:
                start_line = line
            current += c
        if c == "\n":
            line += 1
    if current:
        tuples.append((current, start_line))
    return tuples


def kml_place(text, blank_separated):
    fields = text.split() if blank_separated else text.split(",")
    if not 2 <= len(fields) <= 3:
        form = "„Länge Breite Höhe“" if blank_separated else "„Länge,Breite[,Höhe]“"
        return None, f"keine Koordinate der Form {form}: {quoted(text)}"
    return coordinates(fields[1], fields[0])


def read_kml(data):
    root, lines = parse_xml(data)
    space, local = split_tag(root.tag)
    assert local == "kml" and space in KML_SPACES
    k = "{%s}" % space if space else ""
    document = root.find(k + "Document")
    document_name = text_of(document.find(k + "name")) if document is not None else ""
    out, points, has_path = "", [], False

    def geometries(container):
        for child in container:
            if child.tag in (k + "MultiGeometry", "{%s}MultiTrack" % GX):
                yield from geometries(child)
            elif child.tag in (k + "Point", k + "LineString", "{%s}Track" % GX):
                yield child

    for placemark in root.iter(k + "Placemark"):
        name = text_of(placemark.find(k + "name"))
        for geometry in geometries(placemark):
            if geometry.tag == "{%s}Track" % GX:
                tuples = [((coord.text or ""), lines[id(coord)]) for coord in geometry.findall("{%s}coord" % GX)]
                blank_separated = True
            else:
                element = geometry.find(k + "coordinates")
                tuples = kml_tuples(element.text or "", lines[id(element)]) if element is not None else []
                blank_separated = False
            if geometry.tag == k + "Point":
                if tuples and not has_path:
                    place, why = kml_place(tuples[0][0], False)
                    points.append((tuples[0][1], place, why, name))
                continue
            if not tuples:
                continue
            has_path, path = True, []
            for text, line in tuples:
                place, why = kml_place(text, blank_separated)
                if place:
                    path.append((place[0], place[1], ""))
                else:
                    out += f"leftout\t{line}\t{why}\n"
            if path:
                out += path_lines(name, path)
    if not has_path and points:
        out += f"route\t{document_name}\n"
        for line, place, why, name in points:
            out += point_line(line, place, "pass", name) if place else f"leftout\t{line}\t{why}\n"
        out += "end\n"
    return out


# --- itineraries -------------------------------------------------------------------------------------------------

def decode_1252(data):
    """Windows-1252 as Windows reads it: the five unassigned bytes are the control characters of their value."""
    return "".join(bytes([b]).decode("cp1252", errors="ignore") or chr(b) for b in data)


def read_itinerary(data):
    """The dump expected of an itinerary, and its lines that are not empty, in order, for GPSBabel."""
    try:
        text, utf8 = data.decode("utf-8"), True
    except UnicodeDecodeError:
        text, utf8 = decode_1252(data), False
    text = text.removeprefix("\ufeff")
    out, order, begun = "", [], False
    for number, line in enumerate(re.split(r"\r\n|\n|\r", text), 1):
        if not line.strip(" \t"):
            continue
        fields = line.split("|")
        integer = re.compile(r"[+-]?\d+")
        if len(fields) < 4 or not all(integer.fullmatch(fields[i].strip(" \t")) for i in (0, 1, 3)):
            assert begun, "the first line must have the form"
            out += f"leftout\t{number}\tDie Zeile hat nicht die Form „Länge|Breite|Name|Art|“\n"
            order.append((None, ""))
            continue
        if not begun:
            out += "route\t\n"
            begun = True
        longitude, latitude, flag = (int(fields[i]) for i in (0, 1, 3))
        if abs(latitude) > 9000000:
            out += f"leftout\t{number}\tBreite {quoted(fields[1].strip(' '))} liegt jenseits von ±90°\n"
            order.append((None, ""))
        elif abs(longitude) > 18000000:
            out += f"leftout\t{number}\tLänge {quoted(fields[0].strip(' '))} liegt jenseits von ±180°\n"
            order.append((None, ""))
        else:
            place = (Decimal(latitude) / 100000, Decimal(longitude) / 100000)
            out += point_line(number, place, "stop" if flag in (2, 3) else "pass", fields[2])
            order.append((place, fields[2]))
    return out + ("end\n" if begun else ""), order, utf8


# --- GPSBabel ----------------------------------------------------------------------------------------------------

def babel(path, fmt, kind):
    result = subprocess.run(["gpsbabel", kind, "-i", fmt, "-f", path, "-o", "unicsv", "-F", "-"],
                            capture_output=True, check=False)
    check(result.returncode == 0, f"{path}: GPSBabel reads it ({result.stderr!r})")
    return list(csv.DictReader(io.StringIO(result.stdout.decode("utf-8"))))


def compare_with_babel(label, ours, theirs, name_of=lambda row: [row.get("Name", "")]):
    check(len(ours) == len(theirs), f"{label}: GPSBabel reads {len(theirs)} points, here {len(ours)}")
    for (place, name), row in zip(ours, theirs):
        if place is None:
            continue
        close = abs(Decimal(row["Latitude"]) - place[0]) <= Decimal("0.0000011") and \
            abs(Decimal(row["Longitude"]) - place[1]) <= Decimal("0.0000011")
        check(close, f"{label}: GPSBabel's {row['Latitude']},{row['Longitude']} is {place[0]},{place[1]}")
        # GPSBabel keeps cmt and desc apart, makes up a name ("RPT002") where a point has none, and drops the
        # blanks around a name.
        names = [n for n in name_of(row) if n and not re.fullmatch(r"RPT\d+", n)]
        check(name.strip(" ") in names or (not names and not name.strip(" ")),
              f"{label}: GPSBabel's names {names} hold {name!r}")


def check_file(path):
    label = os.path.basename(path)
    data = open(path, "rb").read()
    result = subprocess.run([DUMP, path], capture_output=True, check=False)
    dump = result.stdout.decode("utf-8")
    check(result.returncode == 0, f"{label}: read without a problem ({dump[-200:]!r})")
    if path.endswith(".gpx"):
        expected, order = read_gpx(data)
        for kind, option in (("routes", "-r"), ("tracks", "-t"), ("waypoints", "-w")):
            if kind in order:
                # A track's point is named by its name alone.
                fields = ("Name",) if kind == "tracks" else ("Name", "Description", "Notes")
                compare_with_babel(f"{label} ({kind})", order[kind], babel(path, "gpx", option),
                                   lambda row, fields=fields: [row.get(field, "") for field in fields])
    elif path.endswith(".kml"):
        expected = read_kml(data)
    else:
        expected, order, utf8 = read_itinerary(data)
        # GPSBabel reads an itinerary's names as Windows-1252 always.
        compare_with_babel(label, order, babel(path, "tomtom_itn", "-r"),
                           lambda row: [row["Name"].encode("cp1252").decode("utf-8") if utf8 else row["Name"]])
    check(dump == expected, f"{label}: the parser's reading differs:\n--- parser\n{dump}--- here\n{expected}")


# --- generated files, larger than the reader's chunks ------------------------------------------------------------

def random_decimal(rng, limit):
    whole = rng.randrange(0, limit)
    digits = "".join(rng.choice("0123456789") for _ in range(rng.randrange(0, 11)))
    sign = rng.choice(["", "-", "+", ""])
    return f"{sign}{whole}" + (f".{digits}" if digits or rng.randrange(2) else "")


def random_name(rng, alphabet):
    return "".join(rng.choice(alphabet) for _ in range(rng.randrange(0, 30)))


def generated_gpx(rng, encoding):
    alphabet = "abc XYZ äöüß€„“–&<>'\""
    escape = {"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;"}
    parts = [f'<?xml version="1.0" encoding="{encoding}"?>\n<gpx xmlns="http://www.topografix.com/GPX/1/1">']
    for route in range(3):
        parts.append(f"<rte><name>Route {route}</name>")
        for _ in range(6000):
            name = "".join(escape.get(c, c) for c in random_name(rng, alphabet))
            blanks = rng.choice([" ", "\n  ", "\t", "\r\n"])
            parts.append(f'<rtept{blanks}lat="{random_decimal(rng, 92)}" lon="{random_decimal(rng, 182)}">'
                         f"<name>{name}</name></rtept>{blanks}")
        parts.append("</rte>")
    parts.append("</gpx>\n")
    return "".join(parts).encode(encoding)


def generated_kml(rng):
    tuples = []
    for _ in range(60000):
        separator = rng.choice([",", ",", ", ", " ,"])
        altitude = rng.choice(["", ",0", ",123.5"])
        tuples.append(f"{random_decimal(rng, 181)}{separator}{random_decimal(rng, 91)}{altitude}")
        tuples.append(rng.choice([" ", "\n", "\t\t", "\r\n    "]))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<kml xmlns="http://www.opengis.net/kml/2.2"><Document>'
            "<Placemark><name>Lang</name><LineString><coordinates>" + "".join(tuples) +
            "</coordinates></LineString></Placemark></Document></kml>\n").encode()


def generated_itinerary(rng, encoding):
    lines = []
    for _ in range(30000):
        longitude = rng.randrange(-18100000, 18100000)
        latitude = rng.randrange(-9100000, 9100000)
        name = random_name(rng, "abc XYZ äöüß€„“–")
        lines.append(f"{longitude}|{latitude}|{name}|{rng.randrange(5)}|")
    text = "816790|4791730|Start|2|\r\n" + "\r\n".join(lines) + "\r\n"
    return text.encode(encoding)


def main():
    global DUMP, FIXTURES
    DUMP, FIXTURES = sys.argv[1], sys.argv[2]
    for name in sorted(os.listdir(FIXTURES)):
        if name.endswith((".gpx", ".kml", ".itn")):
            check_file(os.path.join(FIXTURES, name))
    rng = random.Random(20240501)
    generated = {
        "generated-utf-8.gpx": generated_gpx(rng, "utf-8"),
        "generated-windows-1252.gpx": generated_gpx(rng, "windows-1252"),
        "generated.kml": generated_kml(rng),
        "generated-utf-8.itn": generated_itinerary(rng, "utf-8"),
        "generated-windows-1252.itn": generated_itinerary(rng, "cp1252"),
    }
    with tempfile.TemporaryDirectory() as folder:
        for name, data in generated.items():
            path = os.path.join(folder, name)
            with open(path, "wb") as file:
                file.write(data)
            check_file(path)
    if failures:
        sys.exit(f"{len(failures)} checks failed")
    print("Route files read as xml.etree and GPSBabel read them: all checks passed")


if __name__ == "__main__":
    main()
