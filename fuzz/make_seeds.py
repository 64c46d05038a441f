#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz target into fuzz/corpus/<target>/
(and the seeds that wait for a fix elsewhere into fuzz/corpus-pending/).
Deterministic: running it again rewrites the same bytes. Inputs that found
a fault are added by hand next to these (see docs/fuzzing.md) and are not
touched here."""
import gzip
import hashlib
import io
import json
import os
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data, pending=False):
    folder = os.path.join(HERE, "corpus-pending" if pending else "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- frames: one byte choosing the block splits, then the stream ------------
def frame(session=b"", content=b"", fields=(1, 2, 3, 4, 5), flag=7, versions=(30, 1, 2)):
    body = struct.pack(">5iB3iB", *fields, flag, *versions, len(session)) + session + content
    return struct.pack(">i", len(body)) + body


def frames():
    two = frame(b"abc", b"\x01\x02") + frame()
    write("frames", "two-frames-one-block", bytes([4]) + two)
    write("frames", "two-frames-byte-by-byte", bytes([0]) + two)
    write("frames", "frame-in-small-blocks", bytes([1]) + frame(b"session", b"x" * 40))
    write("frames", "large-frame", bytes([3]) + frame(b"s", bytes(range(256)) * 19 + b"y" * 98))
    write("frames", "incomplete-tail", bytes([2]) + frame(b"id", b"hi") + frame(b"next")[:20])
    write("frames", "negative-length", bytes([4]) + frame() + b"\xff\xff\xff\xfe" + bytes(40))
    write("frames", "length-below-header", bytes([2]) + struct.pack(">i", 33) + bytes(33))
    write("frames", "session-longer-than-body", bytes([1]) + struct.pack(">i", 34) + bytes(33) + b"\x05")
    write("frames", "length-over-maximum", bytes([4]) + struct.pack(">i", (1 << 14) + 1) + bytes(64))
    write("frames", "length-at-maximum", bytes([3]) + frame(b"", bytes((1 << 14) - 34)))


# --- gzip -------------------------------------------------------------------
def gz(data, **kw):
    return gzip.compress(data, mtime=0, **kw)


def gzip_header_member(data, name=b"a.txt", comment=b"note", extra=b"ab"):
    flags = 0x02 | 0x04 | 0x08 | 0x10
    head = b"\x1f\x8b\x08" + bytes([flags]) + bytes(4) + b"\x00\x03"
    head += struct.pack("<H", len(extra)) + extra + name + b"\x00" + comment + b"\x00"
    head += struct.pack("<H", zlib.crc32(head) & 0xFFFF)
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    raw = c.compress(data) + c.flush()
    return head + raw + struct.pack("<II", zlib.crc32(data), len(data) & 0xFFFFFFFF)


def gzips():
    text = b"The quick brown fox jumps over the lazy dog. " * 20
    write("gzip", "text", gz(text))
    write("gzip", "empty-member", gz(b""))
    write("gzip", "two-members", gz(b"first ") + gz(b"second"))
    write("gzip", "all-header-fields", gzip_header_member(text))
    write("gzip", "truncated", gz(text)[:-5])
    write("gzip", "trailing-garbage", gz(b"abc") + b"garbage")
    write("gzip", "wrong-size-field", gz(b"abc")[:-4] + struct.pack("<I", 4))
    write("gzip", "over-the-limit", gz(bytes(2 << 20), compresslevel=9))
    write("gzip", "not-gzip", b"PK\x03\x04 not gzip")


# --- unzip ------------------------------------------------------------------
def archive(entries, compression=zipfile.ZIP_STORED):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", compression) as z:
        for e in entries:
            name, data = e[0], e[1]
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = compression
            if len(e) > 2:
                info.create_system = 3
                info.external_attr = e[2] << 16
            z.writestr(info, data)
    return out.getvalue()


def unzips():
    write("unzip", "files-and-folder", archive([("a.txt", "alpha"), ("dir/", ""), ("dir/b.txt", "beta"),
                                                ("dir/sub/c.txt", "gamma")]))
    write("unzip", "deflated", archive([("x.txt", "x" * 3000), ("y/z.txt", "zzz")], zipfile.ZIP_DEFLATED))
    write("unzip", "bzip2", archive([("b.txt", "bzip " * 100)], zipfile.ZIP_BZIP2))
    write("unzip", "lzma", archive([("l.txt", "lzma " * 100)], zipfile.ZIP_LZMA))
    write("unzip", "colliding-names", archive([("a/b.txt", "one"), ("a//b.txt", "two"), ("a/./b.txt", "three"),
                                               ("a/c/../b.txt", "four")]))
    write("unzip", "backslash-names", archive([("dir\\file.txt", "win"), ("dir\\", "")]))
    write("unzip", "climbs-out", archive([("ok.txt", "ok"), ("../escape.txt", "bad")]))
    write("unzip", "climbs-out-backslash", archive([("a\\..\\..\\escape.txt", "bad")]))
    write("unzip", "absolute-name", archive([("/tmp/cellars-fuzz-absolute.txt", "bad")]))
    write("unzip", "drive-name", archive([("C:escape.txt", "bad")]))
    write("unzip", "symlink-entry", archive([("link", "/etc/passwd", 0o120777)]))
    write("unzip", "file-then-folder", archive([("x", "file"), ("x/y", "under a file")]))
    write("unzip", "folder-then-file", archive([("x/y", "deep"), ("x", "replaces a folder")]))
    write("unzip", "dot-names", archive([(".", ""), ("a/..", ""), ("d/.", "dot")]))
    write("unzip", "empty-archive", b"PK\x05\x06" + bytes(18))
    write("unzip", "truncated", archive([("a.txt", "alpha" * 50)], zipfile.ZIP_DEFLATED)[:-30])


# --- MD5 list -----------------------------------------------------------------
def md5(data):
    return hashlib.md5(data).hexdigest()


def md5_lists():
    a, b = md5(b"alpha"), md5(b'{"b":1}')
    write("md5_list", "all-match", json.dumps([{"name": "a.txt", "md5": a}, {"name": "sub/b.json", "md5": b.upper()},
                                               {"name": "empty", "md5": md5(b"")}]))
    write("md5_list", "empty-list", "[]")
    write("md5_list", "missing-file", json.dumps([{"name": "a.txt", "md5": a}, {"name": "gone.txt", "md5": a}]))
    write("md5_list", "altered-file", json.dumps([{"name": "a.txt", "md5": b}]))
    write("md5_list", "folder-named", json.dumps([{"name": "sub", "md5": a}]))
    write("md5_list", "members-missing", json.dumps([{"name": "a.txt"}, {"md5": a}]))
    write("md5_list", "not-an-array", json.dumps({"name": "a.txt", "md5": a}))
    write("md5_list", "not-json", "[{\"name\": \"a.txt\",")
    # Names that would send the check outside the folder; a device would be read for ever.
    write("md5_list", "device-named", json.dumps([{"name": "/dev/zero", "md5": a}]))
    write("md5_list", "climbs-out", json.dumps([{"name": "../md5-config/a.txt", "md5": a}]))
    write("md5_list", "steps-inside", json.dumps([{"name": "sub/../a.txt", "md5": a},
                                                  {"name": "sub\\b.json", "md5": b}]))


# --- templates and scenes -------------------------------------------------------
PANEL = {
    "name": "Panel", "active": True, "layer": 5, "tag": "ui", "position": [1, 2, 3], "rotation": [0, 90, 0],
    "scale": [1, 1, 1],
    "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [10, 20],
                                             "pivot": {"x": 0.5, "y": 0.5}}},
        {"type": "Canvas", "fields": {"sortingOrder": 2}},
        {"type": "Image", "fields": {"color": "#FF8800CC", "type": "Filled", "fillAmount": 0.5}},
        {"type": "LuaBehaviour", "fields": {"LuaFilePath": "", "LuaClassName": ""}},
        {"type": "LuaNumberProperty", "fields": {"Object": {"name": "speed", "value": 2.5}}},
        {"type": "LuaSceneObjectProperty", "fields": {"Object": {"name": "bar", "value": "Bar/Fill"}}},
    ],
    "children": [
        {"name": "Bar", "rotation": [0, 0, 0, 1], "components": [
            {"type": "Slider", "fields": {"minValue": 0, "maxValue": 10, "value": 3, "wholeNumbers": True,
                                          "fillRect": "Bar/Fill", "direction": "RightToLeft"}}],
         "children": [{"name": "Fill", "components": [{"type": "RectTransform"}]}]},
        {"name": "Title", "active": False, "components": [
            {"type": "Text", "fields": {"text": "Loading...", "fontSize": 14, "alignment": "MiddleCenter",
                                        "color": [1, 1, 1, 1], "richText": True}},
            {"type": "UIEvent", "fields": {"eventName": "open", "eventTag": "t"}},
            {"type": "Button", "fields": {"interactable": False}}]},
        {"name": "Anim", "components": [{"type": "Animator", "fields": {"layers": [
            {"name": "Base", "defaultState": "Idle", "states": [
                {"name": "Idle", "length": 1, "loop": True, "behaviours": [{"type": "AnimatorStateEvent"}]},
                {"name": "Run", "length": 0.5}]}]}}]},
    ],
}


def deep(levels, named=True):
    node = '{"name":"a","children":[' if named else '{"children":['
    return node * levels + '{"name":"leaf"}' + "]}" * levels


def templates():
    write("template", "panel", json.dumps(PANEL))
    write("template", "minimal", '{"name": "a"}')
    write("template", "unknown-component", json.dumps({"name": "a", "components": [{"type": "Nope"}]}))
    write("template", "unknown-field", json.dumps({"name": "a", "components": [{"type": "Text",
                                                                               "fields": {"colour": 1}}]}))
    write("template", "dangling-reference", json.dumps({"name": "a", "components": [
        {"type": "Slider", "fields": {"fillRect": "Nowhere"}}]}))
    write("template", "bad-shapes", json.dumps({"name": "", "position": [1, 2], "layer": 1.5, "children": [3]}))
    write("template", "not-json", '{"name": "a", "children": [')
    write("template", "nested-100", deep(100))
    # Recursion over the node tree without a depth limit overflows the stack.
    write("template", "nested-5000", deep(5000, named=False))

    write("scene", "two-roots", json.dumps({"objects": [PANEL, {"name": "Camera", "position": [0, 0, -10]}]}))
    write("scene", "empty", '{"objects": []}')
    write("scene", "unknown-key", '{"objects": [], "lights": 1}')
    write("scene", "second-root-faulty", json.dumps({"objects": [{"name": "ok"}, {"name": "bad", "components": [
        {"type": "Text", "fields": {"fontSize": "big"}}]}]}))
    write("scene", "not-an-object", "[1, 2]")
    write("scene", "nested-100", '{"objects": [' + deep(100) + "]}")
    write("scene", "nested-5000", '{"objects": [' + deep(5000, named=False) + "]}")


# --- bundles --------------------------------------------------------------------
KINDS = {"template": 1, "texture": 2, "text": 3, "data": 4, "audio": 5, "scene": 6, "manifest": 7}


def bundle(assets, dependencies=()):
    table, data = b"", b""
    for name, kind, payload in assets:
        if isinstance(payload, str):
            payload = payload.encode()
        n = name.encode()
        table += struct.pack("<H", len(n)) + n + struct.pack("<BQQ", KINDS[kind], len(data), len(payload))
        data += payload
    for d in dependencies:
        table += struct.pack("<H", len(d)) + d.encode()
    head = b"CLRBNDL\x1a" + struct.pack("<IIIIQQII", 1, 0, len(assets), len(dependencies), len(table), len(data),
                                        zlib.crc32(table), zlib.crc32(data))
    head += struct.pack("<I", zlib.crc32(head))
    return head + table + data


def png(w, h):
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + ihdr + struct.pack(">I", zlib.crc32(b"IHDR" + ihdr))


def wav(samples):
    pcm = struct.pack("<%dh" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)
    return b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + \
        b"data" + struct.pack("<I", len(pcm)) + pcm


def bundles():
    prefab = {"name": "Icon", "components": [{"type": "LuaTextureProperty", "fields": {
        "Object": {"name": "icon", "value": "ui/icons/star.png"}}}]}
    write("bundle", "every-kind", bundle([
        ("a.txt", "text", "hi"),
        ("config/table.json", "data", '{"rows": [1, 2, 3]}'),
        ("ui/icons/star.png", "texture", png(4, 2)),
        ("sound/beep.wav", "audio", wav([0, 1000, -1000, 0])),
        ("ui/icon.prefab", "template", json.dumps(prefab)),
        ("scenes/login.unity", "scene", json.dumps({"objects": [{"name": "Root"}]})),
    ], ["ui/common.unity3d"]))
    manifest = {"bundles": {
        "a.unity3d": {"hash": md5(b"a"), "dependencies": ["b.unity3d"]},
        "b.unity3d": {"hash": md5(b"b"), "dependencies": ["a.unity3d", "c.unity3d"]},
        "c.unity3d": {"hash": md5(b"c"), "dependencies": []}}}
    write("bundle", "manifest-with-cycle", bundle([("AssetBundleManifest", "manifest", json.dumps(manifest))]))
    write("bundle", "empty", bundle([]))
    write("bundle", "undecodable-payloads", bundle([
        ("bad.png", "texture", b"\x89PNG\r\n\x1a\n"), ("bad.wav", "audio", b"RIFF"),
        ("bad.prefab", "template", "{"), ("bad.json", "data", "[")]))
    good = bundle([("a.txt", "text", "hello")])
    write("bundle", "truncated", good[:-2])
    write("bundle", "padded", good + b"\x00")
    damaged = bytearray(good)
    damaged[-1] ^= 1
    write("bundle", "data-checksum-mismatch", bytes(damaged))
    write("bundle", "bad-magic", b"NOTABNDL" + good[8:])
    # Offsets outside the data block (checksums right, so only the table check stops them).
    table = struct.pack("<H", 1) + b"x" + struct.pack("<BQQ", 3, 4, 10)
    head = b"CLRBNDL\x1a" + struct.pack("<IIIIQQII", 1, 0, 1, 0, len(table), 4, zlib.crc32(table), zlib.crc32(b"data"))
    write("bundle", "entry-outside-data", head + struct.pack("<I", zlib.crc32(head)) + table + b"data")


# --- version response --------------------------------------------------------------
def versions():
    empty_zip = b"PK\x05\x06" + bytes(18)

    def response(resources, apk="30", current=2):
        return json.dumps({"apk_version": apk, "updateurl": "https://store.example/app", "host": "x",
                           "current": {"resversion": current}, "resources": resources})

    write("version_response", "current-build", '{"apk_version":"30"}')
    write("version_response", "newer-build", '{"apk_version":31}')
    write("version_response", "build-with-spaces", '{"apk_version":" 29 "}')
    write("version_response", "build-out-of-range", '{"apk_version":4294967327}')
    write("version_response", "build-not-decimal", '{"apk_version":"3O"}')
    write("version_response", "no-build", '{"host":"x"}')
    write("version_response", "not-json", "<html>502 Bad Gateway</html>")
    write("version_response", "patch-applies", response([{"file": "empty.zip", "md5": md5(empty_zip),
                                                          "size": str(len(empty_zip))}]))
    write("version_response", "patch-not-an-archive", response([{"file": "not-a-zip.zip", "md5": md5(b"not a zip"),
                                                                 "size": "9"}]))
    write("version_response", "patch-checksum-wrong", response([{"file": "empty.zip", "md5": md5(b"other"),
                                                                 "size": 22}]))
    write("version_response", "patch-missing", response([{"file": "gone.zip", "md5": md5(b""), "size": "0"}]))
    write("version_response", "patch-odd-members", response([{"file": 5, "md5": None, "size": "big"}, "x"],
                                                            current="7"))
    write("version_response", "no-patch-needed", response([], current=0))
    # Copying or printing a deep document recursed once per level.
    write("version_response", "nested-64-levels", '{"apk_version":"31","x":' + "[" * 63 + "]" * 63 + "}")
    write("version_response", "nested-65-levels", '{"apk_version":"31","x":' + "[" * 64 + "]" * 64 + "}")
    write("version_response", "nested-20000-levels",
          '{"apk_version":"30","current":{"resversion":2},"resources":[' + "[" * 20000 + "]" * 20000 + "]}")


if __name__ == "__main__":
    frames()
    gzips()
    unzips()
    md5_lists()
    templates()
    bundles()
    versions()
