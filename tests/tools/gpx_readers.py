#!/usr/bin/python3
"""kalmo-itn's GPX read back by the tools people use: Debian's GPX parser for Python (gpxpy) and GPSBabel.

For each route list, the GPX route must hold the itinerary's way points in its order, with the itinerary's
coordinates as exact decimals, the names decoded as the route list's code page says (Windows-1252 unless the
whole list is UTF-8) with what XML forbids left out, and no point off the globe.

Usage: gpx_readers.py KALMO-ITN
"""
import os
import random
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from decimal import Decimal

import gpxpy

KALMO_ITN = sys.argv[1]
SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples", "Route.txt")
FORBIDDEN = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\ufffe\uffff]")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what, file=sys.stderr)


def run(*args):
    return subprocess.run([KALMO_ITN, *args], capture_output=True, check=False)


def decimal_degrees(hundred_thousandths):
    value = int(hundred_thousandths)
    sign = "-" if value < 0 else ""
    return f"{sign}{abs(value) // 100000}.{abs(value) % 100000:05d}"


def decode_1252(data):
    """Windows-1252 as Windows reads it: the five unassigned bytes are the control characters of their value."""
    return "".join(bytes([b]).decode("cp1252", errors="ignore") or chr(b) for b in data)


def decode(data, encoding):
    return data.decode("utf-8", errors="replace") if encoding == "utf-8" else decode_1252(data)


def expected_points(route_path, encoding):
    """The way points as the itinerary has them, those on the globe, with their names decoded."""
    itinerary = run(route_path).stdout
    points = []
    for line in itinerary.split(b"\r\n")[:-1]:
        longitude, latitude, name = line.split(b"|")[:3]
        if abs(int(latitude)) > 9000000 or abs(int(longitude)) > 18000000:
            continue
        text = FORBIDDEN.sub("", decode(name, encoding))
        points.append((decimal_degrees(latitude), decimal_degrees(longitude), text or "-"))
    return points


def check_route(label, gpx_bytes, route_name, points):
    text = gpx_bytes.decode("utf-8")
    # The coordinates as written: exact decimals of the itinerary's integers.
    written = re.findall(r'<rtept lat="([^"]*)" lon="([^"]*)">', text)
    check(written == [(lat, lon) for lat, lon, _ in points], f"{label}: coordinates as written")

    parsed = gpxpy.parse(text)
    check(len(parsed.routes) == 1, f"{label}: gpxpy reads one route")
    route = parsed.routes[0]
    check(route.name == route_name, f"{label}: gpxpy's route name {route.name!r}")
    check(len(route.points) == len(points), f"{label}: gpxpy reads {len(route.points)} of {len(points)} points")
    for point, (lat, lon, name) in zip(route.points, points):
        check(Decimal(repr(point.latitude)) == Decimal(lat) and Decimal(repr(point.longitude)) == Decimal(lon),
              f"{label}: gpxpy's point {point.latitude},{point.longitude} is {lat},{lon}")
        check(point.name == name, f"{label}: gpxpy's name {point.name!r} is {name!r}")

    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.gpx")
        target = os.path.join(folder, "out.gpx")
        with open(source, "wb") as file:
            file.write(gpx_bytes)
        babel = subprocess.run(["gpsbabel", "-r", "-i", "gpx", "-f", source, "-o", "gpx", "-F", target],
                               capture_output=True, check=False)
        check(babel.returncode == 0 and not babel.stderr, f"{label}: GPSBabel reads it ({babel.stderr!r})")
        if babel.returncode != 0:
            return
        namespace = {"g": "http://www.topografix.com/GPX/1/1"}
        routes = ElementTree.parse(target).getroot().findall("g:rte", namespace)
        babel_points = [p for r in routes for p in r.findall("g:rtept", namespace)]
        check(len(babel_points) == len(points), f"{label}: GPSBabel reads {len(babel_points)} of {len(points)} points")
        for point, (lat, lon, name) in zip(babel_points, points):
            check(Decimal(point.get("lat")) == Decimal(lat) and Decimal(point.get("lon")) == Decimal(lon),
                  f"{label}: GPSBabel's point {point.get('lat')},{point.get('lon')} is {lat},{lon}")
            babel_name = point.findtext("g:name", default="", namespaces=namespace)
            # GPSBabel drops leading and trailing blanks of a name, and makes up one ("RPT12") for a blank name.
            check(babel_name == name.strip() or (not name.strip() and babel_name.startswith("RPT")),
                  f"{label}: GPSBabel's name {babel_name!r} is {name!r}")


def way_point(longitude, latitude, name):
    return b"weiter bei Ort (%d,%d) " % (longitude, latitude) + name + b".\r\n"


def generated(seed, count, name_bytes):
    rng = random.Random(seed)
    lines = []
    for _ in range(count):
        longitude = rng.choice([1, -1]) * (rng.randrange(0, 180) * 100000 + rng.randrange(60) * 1000 + rng.randrange(600))
        latitude = rng.choice([1, -1]) * (rng.randrange(0, 90) * 100000 + rng.randrange(60) * 1000 + rng.randrange(600))
        name = bytes(rng.choice(name_bytes) for _ in range(rng.randrange(1, 12)))
        lines.append(way_point(longitude, latitude, b" " + name + b" "))
        if rng.randrange(3) == 0:
            lines.append(b"rechts abbiegen bei Kreuzung (840400,4812400) Nord.\r\n")
    return b"".join(lines)


def main():
    printable = [b for b in range(0x20, 0x7f) if b != ord("|")]
    lists = {
        # The planner's own sample, in Windows-1252.
        "Route": open(SAMPLE, "rb").read(),
        # UTF-8 throughout: umlauts, markup, a character beyond the first plane, a tab and a control character.
        "Utf8": way_point(840305, 4812345, "Straße & Söhne <Hof> \"x\" 'y'".encode())
                + way_point(-1234567, -4500000, "Ölberg \U0001F600\tEnde".encode())
                + way_point(0, 345, b"\x01\x02")
                + way_point(17959599, 8959599, "Grenze".encode()),
        # Windows-1252: the euro sign, an unassigned byte, and bytes that are no UTF-8.
        "Cp1252": way_point(840305, 4812345, b"\x80 Preis \x81 \x9f \xa0\xe4\xf6\xfc\xdf")
                  + way_point(900000, 5000000, b"Caf\xe9 & Bar"),
        # Valid UTF-8 up to one byte late in the list: the whole list is read as Windows-1252.
        "MostlyUtf8": way_point(840305, 4812345, "Müller".encode()) * 50 + way_point(840305, 4812345, b"M\xfcller"),
        # Way points off the globe among good ones: left out, the others kept.
        "OffGlobe": way_point(840305, 9000006, b"Nordpol hinter") + way_point(18100000, 4812345, b"Datumsgrenze")
                    + way_point(-18000000, -9000000, b"Ecke") + way_point(840305, 4812345, b"Ulm"),
        "GeneratedAscii": generated(1, 3000, printable),
        "GeneratedBytes": generated(2, 3000, printable + list(range(0x80, 0x100))),
        "GeneratedUtf8": generated(3, 3000, printable).replace(b"Ort", "Örtchen".encode()),
    }
    with tempfile.TemporaryDirectory() as folder:
        for name, content in lists.items():
            path = os.path.join(folder, name + ".txt")
            with open(path, "wb") as file:
                file.write(content)
            try:
                content.decode("utf-8")
                encoding = "utf-8"
            except UnicodeDecodeError:
                encoding = "cp1252"
            points = expected_points(path, encoding)
            result = run("-f", "gpx", path)
            left_out = len(run(path).stdout.split(b"\r\n")) - 1 - len(points)
            check(result.returncode == (1 if left_out else 0), f"{name}: exit status {result.returncode}")
            check(result.stderr.decode().count("wird ausgelassen") == left_out, f"{name}: {left_out} left out")
            check_route(name, result.stdout, name, points)
        # With -o, one NAME.gpx per route list, the same as on standard output.
        out = os.path.join(folder, "out")
        os.mkdir(out)
        result = run("-o", out, "--format=gpx", os.path.join(folder, "Route.txt"), os.path.join(folder, "Utf8.txt"))
        check(result.returncode == 0, "-o: exit status")
        check(sorted(os.listdir(out)) == ["Route.gpx", "Utf8.gpx"], f"-o: files {os.listdir(out)}")
        with open(os.path.join(out, "Route.gpx"), "rb") as file:
            check(file.read() == run("-f", "gpx", os.path.join(folder, "Route.txt")).stdout, "-o: same as output")
        # --encoding chooses: a UTF-8 list read as Windows-1252.
        forced = run("-f", "gpx", "--encoding", "windows-1252", os.path.join(folder, "Utf8.txt"))
        check_route("Utf8 as Windows-1252", forced.stdout, "Utf8",
                    expected_points(os.path.join(folder, "Utf8.txt"), "cp1252"))
    if failures:
        sys.exit(f"{len(failures)} checks failed")
    print("GPX read back by gpxpy and GPSBabel: all checks passed")


if __name__ == "__main__":
    main()
