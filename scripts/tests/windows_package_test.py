#!/usr/bin/env python3
"""Unpacks the zip a Windows player downloads (scripts/build-windows makes it) and checks what it holds:
the program stripped, a GUI program, with the icon the build draws, its version information and its
manifest, and no path of the machine it was built on; the README; the notices of every library built in.

    windows_package_test.py ZIP SOURCE-FOLDER MAKE-ICON

MAKE-ICON is the build's icon drawer (build/windows/host-tools/tools/make_icon/make_icon): the program's
icon must be the one it draws.

Run by scripts/test-windows. Every failure is listed; the exit code is 1 when there is one.
"""
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile

ENTRIES = ["voxelmoor-loam.exe", "README.txt", "THIRD-PARTY-NOTICES.txt"]
# The Debian source packages of everything linked into the program, and of nothing else.
LINKED = ["libogg", "libvorbis", "libsdl2", "libzip", "libspng", "libdeflate", "lz4", "xxhash", "re2", "fmtlib",
          "nlohmann-json3", "openssl", "libz-mingw-w64", "mingw-w64", "gcc-mingw-w64"]
TEST_ONLY = ["googletest", "benchmark"]
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


class Image:
    """The parts of a PE file the checks read."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        _, sections, _, self.symbol_table, self.symbols, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        if struct.unpack_from("<H", data, optional)[0] != 0x20B:
            raise ValueError("not a 64-bit program")
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        resource_rva = struct.unpack_from("<I", data, optional + 112 + 2 * 8)[0]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, _, rva, raw_size, raw_at = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode("ascii", "replace"), rva, raw_size, raw_at))
        self.resources = {}
        if resource_rva:
            self.resource_base = resource_rva
            self._read_directory(resource_rva, [])

    def at(self, rva):
        for _, start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"address {rva:#x} is in no section")

    def _read_directory(self, rva, path):
        offset = self.at(rva)
        named, numbered = struct.unpack_from("<HH", self.data, offset + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", self.data, offset + 16 + 8 * i)
            key = path + [name if not name & 0x80000000 else f"named:{name & 0x7FFFFFFF:#x}"]
            if target & 0x80000000:
                self._read_directory(self.resource_base + (target & 0x7FFFFFFF), key)
            else:
                data_rva, size = struct.unpack_from("<II", self.data, self.at(self.resource_base + target))
                start = self.at(data_rva)
                # Type, name: the language level is left out.
                self.resources[(key[0], key[1])] = self.data[start:start + size]

    def of_type(self, kind):
        return {name: data for (t, name), data in self.resources.items() if t == kind}


def icon_images(ico):
    """The images of an .ico file, each as the bytes it stores."""
    _, _, count = struct.unpack_from("<HHH", ico, 0)
    images = []
    for i in range(count):
        width, height, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        images.append(((width or 256, height or 256), ico[offset:offset + size]))
    return images


def check_icon(image, make_icon):
    with tempfile.TemporaryDirectory() as work:
        drawn = os.path.join(work, "drawn.ico")
        subprocess.run([make_icon, drawn], check=True)
        with open(drawn, "rb") as f:
            expected = icon_images(f.read())
    groups = image.of_type(RT_GROUP_ICON)
    if not check(len(groups) == 1, f"the program has {len(groups)} icon groups, not one"):
        return
    group = next(iter(groups.values()))
    _, _, count = struct.unpack_from("<HHH", group, 0)
    icons = image.of_type(RT_ICON)
    held = []
    for i in range(count):
        width, height, _, _, _, _, _, number = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        held.append(((width or 256, height or 256), icons.get(number)))
    check(held == expected, "the program's icon is not the one tools/make_icon draws: sizes "
          f"{[size for size, _ in held]} against {[size for size, _ in expected]}")
    sizes = {size[0] for size, _ in held}
    check({16, 32, 48, 256} <= sizes, f"the icon lacks a size Windows shows: it has {sorted(sizes)}")


def version_strings(block):
    """The name-value pairs of a VERSIONINFO resource's string tables."""
    strings = {}

    def walk(offset, end, depth):
        while offset + 6 <= end:
            length, value_length, kind = struct.unpack_from("<HHH", block, offset)
            if length == 0:
                return
            key_start = offset + 6
            key_end = key_start
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[key_start:key_end].decode("utf-16-le")
            value_at = (key_end + 2 + 3) & ~3
            child_at = value_at
            if depth == 3 and kind == 1:
                value = block[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
                strings[key] = value
            elif value_length:
                child_at = (value_at + (2 * value_length if kind == 1 else value_length) + 3) & ~3
            if depth < 3:
                walk(child_at, offset + length, depth + 1)
            offset = (offset + length + 3) & ~3

    walk(0, len(block), 0)
    return strings


def check_version(image, version):
    blocks = list(image.of_type(RT_VERSION).values())
    if not check(len(blocks) == 1, f"the program has {len(blocks)} version resources, not one"):
        return
    strings = version_strings(blocks[0])
    for key, value in (("ProductName", "Voxelmoor Loam"), ("FileDescription", "Voxelmoor Loam"),
                       ("OriginalFilename", "voxelmoor-loam.exe"), ("ProductVersion", version),
                       ("FileVersion", version)):
        check(strings.get(key) == value, f"version information {key} is {strings.get(key)!r}, not {value!r}")
    fixed = blocks[0].find(struct.pack("<I", 0xFEEF04BD))
    if check(fixed >= 0, "the version information has no fixed part"):
        ms, ls = struct.unpack_from("<II", blocks[0], fixed + 8)
        numbers = ".".join(str(n) for n in (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))
        check(numbers == version + ".0", f"the file version number is {numbers}, not {version}.0")


def check_manifest(image):
    manifests = image.of_type(RT_MANIFEST)
    if not check(list(manifests) == [1], f"the program's manifests are {list(manifests)}, not the one numbered 1"):
        return
    root = ElementTree.fromstring(manifests[1])
    settings = {}
    for element in root.iter():
        tag = element.tag.split("}")[-1]
        if element.text and element.text.strip():
            settings[tag] = element.text.strip()
    for tag, value in (("dpiAwareness", "PerMonitorV2"), ("dpiAware", "true/pm"), ("activeCodePage", "UTF-8"),
                       ("longPathAware", "true")):
        check(settings.get(tag) == value, f"the manifest's {tag} is {settings.get(tag)!r}, not {value!r}")


def check_program(data, source, make_icon):
    image = Image(data)
    check(image.subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI, f"the program's subsystem is {image.subsystem}, not GUI")
    check(image.symbols == 0 and image.symbol_table == 0, f"the program keeps {image.symbols} symbols")
    debug = [name for name, _, _, _ in image.sections if name.startswith(".debug") or name.startswith("/")]
    check(not debug, f"the program keeps debugging sections {debug}")
    check_icon(image, make_icon)
    with open(os.path.join(source, "CMakeLists.txt")) as f:
        version = f.read().split("project(voxelmoor_loam VERSION ", 1)[1].split()[0]
    check_version(image, version)
    check_manifest(image)
    # No path of the build machine: the sources, the build, the libraries' cache and the folders they
    # were built in.
    for path in (source, os.path.realpath(source), "/var/cache/voxelmoor-loam", "loam-windows-deps", "/tmp/"):
        for form in (path.encode(), path.encode("utf-16-le")):
            at = data.find(form)
            check(at < 0, f"the program holds the build path {path!r}: "
                  f"{data[max(0, at - 40):at + 80]!r}" if at >= 0 else "")


def check_readme(text):
    check(text.count("\r\n") == text.count("\n") and "\n" in text, "README.txt has no Windows line ends")
    check("@" not in text, "README.txt has a placeholder left")
    for wanted in ("voxelmoor-loam.exe", "--voxelmoor-dir", "--resource-pack", r"%APPDATA%\VoxelmoorLoam\options.json",
                   "What it does not do", "THIRD-PARTY-NOTICES.txt"):
        check(wanted in text, f"README.txt does not say {wanted!r}")


def check_notices(text):
    check(text.count("\r\n") == text.count("\n"), "THIRD-PARTY-NOTICES.txt has no Windows line ends")
    rule = "=" * 80
    sections = text.split(rule + "\r\n")
    # The header, then a title and a body for each package.
    named = {}
    for title, body in zip(sections[1::2], sections[2::2]):
        package = title.split()[0]
        named[package] = body
    check(list(named) == LINKED, f"the notices are of {list(named)}, not of {LINKED}")
    for package, body in named.items():
        check(len(body) > 200 and "Copyright" in body, f"the notice of {package} is no copyright file")
    for package in TEST_ONLY:
        check(package not in named, f"the notices name {package}, which is not in the program")


def main():
    zip_path, source, make_icon = sys.argv[1], sys.argv[2], sys.argv[3]
    with zipfile.ZipFile(zip_path) as archive:
        names = archive.namelist()
        check(names == ENTRIES, f"the zip holds {names}, not {ENTRIES}")
        files = {name: archive.read(name) for name in names}
    if "voxelmoor-loam.exe" in files:
        check_program(files["voxelmoor-loam.exe"], source, make_icon)
    if "README.txt" in files:
        check_readme(files["README.txt"].decode("utf-8"))
    if "THIRD-PARTY-NOTICES.txt" in files:
        check_notices(files["THIRD-PARTY-NOTICES.txt"].decode("utf-8"))
    for failure in failures:
        print(f"windows package: {failure}", file=sys.stderr)
    if not failures:
        print(f"windows package: {zip_path} holds {', '.join(ENTRIES)} as it should")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
