"""Reads the resources of a Windows executable: what Explorer, the task bar
and the file's properties take from it."""
import struct

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


class Resources:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise ValueError(f"{path}: not a Windows program")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError(f"{path}: no PE header")
        sections, optional_size = struct.unpack_from("<H12xH", d, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", d, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        self.rsrc_rva, _ = struct.unpack_from("<II", d, directories + 2 * 8)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            vsize, rva, rawsize, rawptr = struct.unpack_from("<IIII", d, table + 40 * i + 8)
            self.sections.append((rva, max(vsize, rawsize), rawptr))
        # type -> name or id -> bytes (the first language of each)
        self.entries = {}
        # type -> name or id -> the language ids it is stored under
        self.languages = {}
        if self.rsrc_rva:
            base = self.offset(self.rsrc_rva)
            for type_id, type_dir in self.directory(base, 0):
                names = self.entries.setdefault(type_id, {})
                langs = self.languages.setdefault(type_id, {})
                for name, lang_dir in self.directory(base, type_dir):
                    langs[name] = [lang for lang, _ in self.directory(base, lang_dir)]
                    _, leaf = next(iter(self.directory(base, lang_dir)))
                    rva, size = struct.unpack_from("<II", d, base + leaf)
                    start = self.offset(rva)
                    names[name] = d[start:start + size]

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"address {rva:#x} is in no section")

    def directory(self, base, at):
        named, numbered = struct.unpack_from("<HH", self.data, base + at + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
            if name & 0x80000000:
                n = base + (name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, n)[0]
                name = self.data[n + 2:n + 2 + 2 * length].decode("utf-16-le")
            yield name, target & 0x7FFFFFFF

    def icon_sizes(self):
        """The sizes of each icon group, in pixels (256 for a 0 byte)."""
        groups = {}
        for name, data in self.entries.get(RT_GROUP_ICON, {}).items():
            count = struct.unpack_from("<H", data, 4)[0]
            sizes = []
            for i in range(count):
                width, height, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", data,
                                                                           6 + 14 * i)
                if icon_id not in self.entries.get(RT_ICON, {}):
                    raise ValueError(f"icon group {name} names a missing picture {icon_id}")
                sizes.append((width or 256, height or 256))
            groups[name] = sizes
        return groups

    def manifest(self):
        manifests = self.entries.get(RT_MANIFEST, {})
        return manifests[1].decode("utf-8") if 1 in manifests else None

    def version(self):
        """(the fixed file version as a tuple, the strings of every table)"""
        fixed, strings, _, _ = self.version_info()
        return fixed, strings

    def version_info(self):
        """(the fixed file version, the strings of every table, the string
        tables' names such as "041F04B0", the Translation pairs of language
        and code page)"""
        blobs = self.entries.get(RT_VERSION, {})
        if not blobs:
            return None, {}, [], []
        data = next(iter(blobs.values()))
        strings = {}
        tables = []
        translations = []
        fixed = None

        def block(at, depth, parent=None):
            nonlocal fixed
            length, value_length, kind = struct.unpack_from("<HHH", data, at)
            end = at + length
            key_end = at + 6
            while data[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = data[at + 6:key_end].decode("utf-16-le")
            value = (key_end + 2 + 3) & ~3
            if depth == 0:
                signature, ms, ls = struct.unpack_from("<I4xII", data, value)
                if signature == 0xFEEF04BD:
                    fixed = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
            if depth == 2 and parent == "StringFileInfo":
                tables.append(key)
            if depth == 3 and kind == 1:
                text = data[value:value + 2 * value_length].decode("utf-16-le")
                strings[key] = text.rstrip("\0")
            if depth == 2 and key == "Translation" and kind == 0:
                for i in range(value_length // 4):
                    translations.append(struct.unpack_from("<HH", data, value + 4 * i))
            child = (value + (2 * value_length if kind == 1 else value_length) + 3) & ~3
            while child < end:
                child_length = struct.unpack_from("<H", data, child)[0]
                if child_length == 0:
                    break
                if depth < 3:
                    block(child, depth + 1, key)
                child = (child + child_length + 3) & ~3

        block(0, 0)
        return fixed, strings, tables, translations
