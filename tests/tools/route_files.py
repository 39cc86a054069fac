#!/usr/bin/python3
"""Route files of every kind through kalmo-itn, held against independent readings.

For each GPX, KML and itinerary fixture, the files kalmo-itn writes (-o, every point kept) must hold what
Python's own reading of the fixture (tests/conversion/route_readers.py) says the file carries: one file per route
or path, named after the file and the route when there are several, the points in order with their coordinates
(itineraries in 1/100,000 degree, rounded half away from zero; GPX exact), the names as each format holds them,
an itinerary's flags (start 4, stops 2, points passed through 0, end 2). Each itinerary is read back by GPSBabel.
Paths are reduced to what a navigator takes unless told otherwise; hostile and malformed files are refused with
their file and line, exit status 1, and nothing written.

Usage: route_files.py KALMO-ITN FIXTURES_FOLDER
"""
import csv
import io
import os
import re
import subprocess
import sys
import tempfile
import threading
import xml.etree.ElementTree as ElementTree
from decimal import ROUND_HALF_UP, Decimal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "conversion"))
import route_readers  # noqa: E402  (the independent reading of each kind)

KALMO_ITN, FIXTURES = sys.argv[1], sys.argv[2]
GPX = "{http://www.topografix.com/GPX/1/1}"
check, failures = route_readers.check, route_readers.failures


def run(*args, stdin=None):
    return subprocess.run([KALMO_ITN, *args], capture_output=True, check=False, input=stdin)


# --- what a fixture carries, from the independent reading ---------------------------------------------------------

def expected_routes(path):
    """[(name, [(lat, lon, name, role)])] in file order, and whether points were left out."""
    data = open(path, "rb").read()
    if path.endswith(".gpx"):
        dump, _ = route_readers.read_gpx(data)
    elif path.endswith(".kml"):
        dump = route_readers.read_kml(data)
    else:
        dump, _, _ = route_readers.read_itinerary(data)
    routes, left_out = [], False
    for line in dump.splitlines():
        fields = line.split("\t")
        if fields[0] in ("route", "path"):
            routes.append((fields[1], []))
        elif fields[0] == "point":
            routes[-1][1].append((Decimal(fields[2]), Decimal(fields[3]), fields[5], fields[4]))
        elif fields[0] == "" and len(fields) >= 3:  # a path's point
            routes[-1][1].append((Decimal(fields[1]), Decimal(fields[2]), fields[3] if len(fields) > 3 else "",
                                  "pass"))
        elif fields[0] == "leftout":
            left_out = True
    return [route for route in routes if route[1]], left_out


def file_name_part(name):
    part = ""
    for c in name:
        if len((part + c).encode()) > 80:
            break
        part += "_" if ord(c) < 0x20 or ord(c) == 0x7F or c in '\\/:*?"<>|' else c
    return part.strip(" .")


def expected_stems(stem, names):
    if len(names) <= 1:
        return [stem] * len(names)
    stems, taken = [], set()
    for i, name in enumerate(names, 1):
        base = f"{stem} - {file_name_part(name) or i}"
        unique, copy = base, 2
        while unique.casefold() in taken:
            unique, copy = f"{base} ({copy})", copy + 1
        taken.add(unique.casefold())
        stems.append(unique)
    return stems


def units(degrees):
    return int((degrees * 100000).quantize(Decimal(1), rounding=ROUND_HALF_UP))


def itinerary_name(name):
    """The name as an itinerary holds it where Windows-1252 holds every letter; None where it lacks one (those
    are turned into their nearest letters, checked by the unit tests)."""
    name = "".join(c for c in name if c != "|" and ord(c) >= 0x20 and ord(c) != 0x7F)
    try:
        return name.encode("cp1252")
    except UnicodeEncodeError:
        return None


# --- the checks ---------------------------------------------------------------------------------------------------

def check_itinerary(label, data, points):
    lines = data.split(b"\r\n")
    check(lines[-1] == b"", f"{label}: ends with CR LF")
    lines = lines[:-1]
    check(len(lines) == len(points), f"{label}: {len(lines)} lines for {len(points)} points")
    for i, (line, (lat, lon, name, role)) in enumerate(zip(lines, points)):
        fields = line.split(b"|")
        # A route of one point is its destination.
        flag = b"2" if i == len(points) - 1 or (i > 0 and role == "stop") else b"4" if i == 0 else b"0"
        check(len(fields) == 5 and fields[4] == b"", f"{label}: line {i + 1} has five fields: {line!r}")
        check(fields[0] == str(units(lon)).encode() and fields[1] == str(units(lat)).encode(),
              f"{label}: line {i + 1} is at {lat},{lon}: {line!r}")
        check(fields[3] == flag, f"{label}: line {i + 1} has flag {flag!r}: {line!r}")
        written = itinerary_name(name)
        if written is not None:
            check(fields[2] == written, f"{label}: line {i + 1} is named {written!r}: {line!r}")


def check_babel(label, path, points):
    result = subprocess.run(["gpsbabel", "-r", "-i", "tomtom_itn", "-f", path, "-o", "unicsv", "-F", "-"],
                            capture_output=True, check=False)
    check(result.returncode == 0, f"{label}: GPSBabel reads it ({result.stderr!r})")
    rows = list(csv.DictReader(io.StringIO(result.stdout.decode("utf-8"))))
    check(len(rows) == len(points), f"{label}: GPSBabel reads {len(rows)} points of {len(points)}")
    for row, (lat, lon, _, _) in zip(rows, points):
        check(abs(Decimal(row["Latitude"]) - lat) <= Decimal("0.000005") and
              abs(Decimal(row["Longitude"]) - lon) <= Decimal("0.000005"),
              f"{label}: GPSBabel's {row['Latitude']},{row['Longitude']} is {lat},{lon}")


def check_gpx(label, data, route_name, points):
    root = ElementTree.fromstring(data)
    routes = root.findall(GPX + "rte")
    check(len(routes) == 1, f"{label}: one route")
    if len(routes) != 1:
        return
    check((routes[0].findtext(GPX + "name") or "") == route_name, f"{label}: the route is named {route_name!r}")
    rtepts = routes[0].findall(GPX + "rtept")
    check(len(rtepts) == len(points), f"{label}: {len(rtepts)} route points for {len(points)}")
    for i, (rtept, (lat, lon, name, _)) in enumerate(zip(rtepts, points)):
        check(Decimal(rtept.get("lat")) == lat and Decimal(rtept.get("lon")) == lon,
              f"{label}: point {i + 1} at {rtept.get('lat')},{rtept.get('lon')} is {lat},{lon}")
        check((rtept.findtext(GPX + "name") or "") == name.strip(" "), f"{label}: point {i + 1} named {name!r}")


def check_fixture(path, folder):
    label = os.path.basename(path)
    stem = label.rsplit(".", 1)[0]
    routes, left_out = expected_routes(path)
    stems = expected_stems(stem, [name for name, _ in routes])
    for fmt, extension in (("itn", ".itn"), ("gpx", ".gpx")):
        out = os.path.join(folder, f"{label}-{fmt}")
        os.mkdir(out)
        result = run("-o", out, "-f", fmt, "--reduce", "0", path)
        check(result.returncode == (1 if left_out else 0),
              f"{label} -f {fmt}: exit status {result.returncode} ({result.stderr.decode()!r})")
        check(sorted(os.listdir(out)) == sorted(s + extension for s in stems),
              f"{label} -f {fmt}: files {sorted(os.listdir(out))}, expected {stems}")
        for (name, points), file_stem in zip(routes, stems):
            target = os.path.join(out, file_stem + extension)
            if not os.path.exists(target):
                continue
            data = open(target, "rb").read()
            if fmt == "itn":
                check_itinerary(f"{label} → {file_stem}.itn", data, points)
                check_babel(f"{label} → {file_stem}.itn", target, points)
            else:
                check_gpx(f"{label} → {file_stem}.gpx", data, name or stem, points)
    # Standard output takes the first route alone, and says so when there are more.
    result = run("--reduce", "0", path)
    check(result.returncode == (1 if left_out or len(routes) > 1 else 0),
          f"{label} to standard output: exit status {result.returncode}")
    if routes:
        check_itinerary(f"{label} to standard output", result.stdout, routes[0][1])
    check((f"enthält {len(routes)} Routen; auf die Standardausgabe geht nur die erste" in result.stderr.decode())
          == (len(routes) > 1), f"{label} to standard output: {result.stderr.decode()!r}")


def check_kind_option(folder):
    """-i reads standard input and names of no kind; without it standard input is a route list."""
    data = open(os.path.join(FIXTURES, "route-1.0.gpx"), "rb").read()
    routes, _ = expected_routes(os.path.join(FIXTURES, "route-1.0.gpx"))
    result = run("-i", "gpx", "-", stdin=data)
    check(result.returncode == 0, f"-i gpx from standard input: {result.stderr!r}")
    check_itinerary("-i gpx from standard input", result.stdout, routes[0][1])
    odd = os.path.join(folder, "route.xml")
    open(odd, "wb").write(data)
    result = run("--input-format=GPX", odd)
    check(result.returncode == 0 and result.stdout == run("-i", "gpx", "-", stdin=data).stdout,
          "-i names the kind of an odd name")
    result = run(odd)
    check(result.returncode == 0 and b"Keine Wegpunkte" in result.stderr, "without -i an odd name is a route list")


def track(points, named=()):
    lines = ['<?xml version="1.0"?>\n<gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1"><trk>'
             '<name>Lang</name><trkseg>']
    for i in range(points):
        name = f"<name>P{i}</name>" if i in named else ""
        lines.append(f'<trkpt lat="{47 + i * 1e-4:.6f}" lon="{8 + (i % 7) * 1e-4:.6f}">{name}</trkpt>')
    return ("\n".join(lines) + "</trkseg></trk></gpx>\n").encode()


def check_reduction(folder):
    """A track of 5,000 points becomes what the format takes (itinerary 255, GPX 250), --max-points or --reduce;
    its ends and its named points stay."""
    path = os.path.join(folder, "Lang.gpx")
    open(path, "wb").write(track(5000, named=(1234, 4321)))
    os.mkdir(os.path.join(folder, "parts"))
    for args, fmt, count in ((["-f", "itn"], "itn", 255), (["-f", "gpx"], "gpx", 250),
                             (["--reduce", "40"], "itn", 40), (["--reduce", "0"], "itn", 5000),
                             (["-o", os.path.join(folder, "parts"), "--max-points", "100"], "itn", 100)):
        label = " ".join(args)
        result = run(*args, path)
        check(result.returncode == 0, f"{label}: {result.stderr!r}")
        if "-o" in args:
            parts = sorted(os.listdir(args[1]))
            check(parts == ["Lang.itn"], f"{label}: reduced to one part of 100 points: {parts}")
            text = open(os.path.join(args[1], "Lang.itn"), "rb").read()
        else:
            text = result.stdout
        if fmt == "itn":
            lines = text.split(b"\r\n")[:-1]
            check(len(lines) == count, f"{label}: {len(lines)} points, expected {count}")
            check(lines[0].startswith(b"800000|4700000|") and lines[-1].startswith(b"800010|4749990|"),
                  f"{label}: the ends stay")
            check(any(b"|P1234|" in line for line in lines) and any(b"|P4321|" in line for line in lines),
                  f"{label}: the named points stay")
        else:
            check(text.count(b"<rtept ") == count, f"{label}: {text.count(b'<rtept ')} points, expected {count}")


def hostile_files(folder):
    secret = os.path.join(folder, "geheim.txt")
    open(secret, "w").write("GEHEIMNIS\n")
    head = '<?xml version="1.0"?>\n'
    laughs = "".join(f'<!ENTITY l{i} "{"&l%d;" % (i - 1) * 10 if i else "lol"}">' for i in range(10))
    return {
        "laughs.gpx": (head + f"<!DOCTYPE gpx [{laughs}]>\n<gpx><wpt lat='1' lon='1'><name>&l9;</name></wpt></gpx>",
                       2),
        "external.gpx": (head + f'<!DOCTYPE gpx [<!ENTITY s SYSTEM "file://{secret}">]>\n'
                         "<gpx><wpt lat='1' lon='1'><name>&s;</name></wpt></gpx>", 2),
        "deep.kml": (head + "<kml>\n" + "<Folder>" * 100000 + "</Folder>" * 100000 + "</kml>", 3),
        "broken.gpx": (head + "<gpx>\n<rte><rtept lat='1' lon='2'></rte>\n</gpx>", 3),
        "empty.gpx": (head + '<gpx xmlns="http://www.topografix.com/GPX/1/1"/>', 0),
        "not-gpx.gpx": (head + "\n<html/>", 3),
        "packed.kmz": ("PK\x03\x04" + "\0" * 40, 0),
    }


def check_hostile(folder):
    for name, (text, line) in hostile_files(folder).items():
        path = os.path.join(folder, name)
        open(path, "w").write(text)
        out = os.path.join(folder, "out-" + name)
        os.mkdir(out)
        result = run("-o", out, path)
        message = result.stderr.decode()
        where = f"{path}, Zeile {line}: " if line else f"{path}: "
        check(result.returncode == 1 and message.startswith(where) and message.endswith(".\n"),
              f"{name}: refused with file and line ({result.returncode}, {message!r})")
        check(os.listdir(out) == [], f"{name}: nothing written: {os.listdir(out)}")
        check("GEHEIMNIS" not in message, f"{name}: the named file is never read")


def check_gigabyte_element():
    """A gigabyte of one start tag through a pipe: refused long before its end, memory never holding it."""
    process = subprocess.Popen([KALMO_ITN, "-i", "gpx", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)

    def feed():
        try:
            process.stdin.write(b'<?xml version="1.0"?>\n<gpx a="')
            chunk = b"x" * (1 << 20)
            for _ in range(1024):
                process.stdin.write(chunk)
            process.stdin.write(b'"/>')
            process.stdin.close()
        except OSError:
            pass  # refused: kalmo-itn has closed its end

    feeder = threading.Thread(target=feed)
    feeder.start()
    out, err = process.stdout.read(), process.stderr.read()
    process.wait(timeout=600)
    feeder.join()
    check(process.returncode == 1 and err.decode().startswith("Standardeingabe, Zeile 2: ") and out == b"",
          f"a gigabyte of one element: refused ({process.returncode}, {err!r})")


def main():
    with tempfile.TemporaryDirectory() as folder:
        for name in sorted(os.listdir(FIXTURES)):
            if name.endswith((".gpx", ".kml", ".itn")):
                check_fixture(os.path.join(FIXTURES, name), folder)
        check_kind_option(folder)
        check_reduction(folder)
        check_hostile(folder)
    check_gigabyte_element()
    if failures:
        sys.exit(f"{len(failures)} checks failed")
    print("Route files through kalmo-itn as Python and GPSBabel read them: all checks passed")


if __name__ == "__main__":
    main()
