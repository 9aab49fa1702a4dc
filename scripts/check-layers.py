#!/usr/bin/env python3
"""Checks the include graph against the layers (see the README's Architecture).

  scripts/check-layers.py [ROOT]

Reads every #include of the C++ sources and fails (exit 1) when
  - an include runs up the layers, or sideways between two folders of the same layer;
  - a standalone library (exportexcel/, tollcharge/) uses more than host/, shared/, platform/,
    or another folder includes more of one than its call interface (*Api.h), or that interface
    includes the library's other files (a caller would reach them through it);
  - a Qt header is included outside platform/, app/ and the UI's tests, benchmarks and tools;
  - a file of the Qt-free core reaches a Qt header through any chain of includes;
  - an include of a repository file is not spelt from the repository root ("folder/File.h",
    no "..", no "./"); one in angle brackets is checked like a quoted one;
  - a top-level folder holding C++ sources is none of the folders below (a new folder takes its
    place in the layers here first).
"""
import os
import posixpath
import re
import sys

# Lowest first; a folder may include its own files and those of lower layers.
LAYERS = [
    ["host"],
    ["shared"],
    ["platform"],
    ["intf"],
    ["components"],
    ["records"],
    ["tree", "indicators"],
    ["window", "description"],
    ["module"],
    ["app"],
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
# Loaded at run time by path; they may use these folders only.
STANDALONE = {"exportexcel", "tollcharge"}
STANDALONE_USES = {"host", "shared", "platform"}
# May include anything.
FREE = {"tools", "tests", "bench"}
SOURCE_FOLDERS = set(RANK) | STANDALONE | FREE

# Where Qt headers may appear: the UI layer, the reference host, and the UI's tests, benchmarks
# and tools. The core's own tests and benchmarks are held to the core's rule below.
QT_ALLOWED = ("platform/", "app/", "tests/", "bench/", "tools/gallery/")
# The Qt-free core: built and tested without Qt (BASEINFO_WITH_QT=OFF).
CORE = ("host/", "shared/", "intf/", "records/", "tollcharge/", "tools/datatool/",
        "tests/host/", "tests/shared/", "tests/records/", "tests/tollcharge/",
        "tools/fuzz/records/", "bench/host/", "bench/records/")
CORE_EXCEPT = ("intf/IntfForm",)

# Findings that work in progress removes: (file or folder, kind of finding, who removes it).
# They are printed on every run but do not fail it. Strike each line as its work lands;
# nothing is added here without the lead knowing.
PENDING = [
]

EXTENSIONS = (".h", ".hpp", ".cpp", ".cc")
SKIP_DIRS = {".git", "build", "build-core", "build-asan", "build-fuzz", "corpus"}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.M)
QT_HEADER = re.compile(r"^(Qt[A-Za-z]*/)?Q[A-Za-z0-9]*$|^Qt[A-Za-z]+/")


def skipped(name):
    return name in SKIP_DIRS or name.startswith("build") or name.startswith(".")


def sources(root):
    """Every C++ source of the tree, whatever its top-level folder."""
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not skipped(d))
        rel = os.path.relpath(folder, root)
        for name in sorted(files):
            if name.endswith(EXTENSIONS):
                yield os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/")


def read_includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        text = f.read()
    return [(m.group(1), m.group(2), text.count("\n", 0, m.start()) + 1)
            for m in INCLUDE.finditer(text)]


def top_folders(root):
    return {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)) and not skipped(d)}


def is_api(path):
    return os.path.basename(path).endswith("Api.h")


def is_core(path):
    return path.startswith(CORE) and not path.startswith(CORE_EXCEPT)


def check(root):
    files = list(sources(root))
    includes = {path: read_includes(root, path) for path in files}
    found = []
    tops = top_folders(root)

    def report(path, line, target, why):
        found.append((path, line, target, why))

    unknown = {}
    for path in files:
        if "/" in path and path.split("/")[0] not in SOURCE_FOLDERS:
            unknown.setdefault(path.split("/")[0], path)
    for folder, first in sorted(unknown.items()):
        report(first, 0, folder + "/",
               "a top-level folder of sources the layers do not know: give it its place "
               "in scripts/check-layers.py")

    # Quoted includes resolved to repository files, for the transitive Qt check.
    graph = {}
    direct_qt = {}
    for path, entries in includes.items():
        folder = path.split("/")[0]
        graph[path] = []
        for kind, spelt, line in entries:
            target = spelt
            # A repository file in angle brackets is held to the same rules as a quoted one;
            # a path through ".." is checked where it lands.
            if kind == "<" and spelt.split("/")[0] in tops and \
                    os.path.isfile(os.path.join(root, spelt)):
                kind = '"'
            if kind == '"':
                target = posixpath.normpath(spelt)
                if target != spelt or target.startswith("../"):
                    report(path, line, spelt, "not spelt from the repository root")
                    if target.startswith("../"):
                        continue
            if kind == "<":
                if QT_HEADER.match(target):
                    direct_qt.setdefault(path, (line, target))
                    if not path.startswith(QT_ALLOWED) or is_core(path):
                        report(path, line, "<%s>" % target,
                               "Qt header outside platform/ and app/: reach Qt through platform/")
                continue
            if "/" not in target or not os.path.isfile(os.path.join(root, target)):
                here = os.path.join(os.path.dirname(path), target)
                report(path, line, target, "not spelt from the repository root")
                if os.path.isfile(os.path.join(root, here)):
                    graph[path].append(os.path.normpath(here).replace(os.sep, "/"))
                continue
            graph[path].append(target)
            used = target.split("/")[0]
            if folder in STANDALONE and used == folder and is_api(path) and not is_api(target):
                report(path, line, target,
                       "the call interface of %s/ includes its internals: a caller would "
                       "reach them" % folder)
                continue
            if used == folder or folder in FREE or folder not in SOURCE_FOLDERS:
                continue
            if folder in STANDALONE:
                if used not in STANDALONE_USES:
                    report(path, line, target, folder + "/ may use host/, shared/, platform/ only")
                continue
            if used in STANDALONE:
                if not is_api(target):
                    report(path, line, target,
                           used + "/ is loaded at run time: include its Api.h only")
                continue
            if used not in SOURCE_FOLDERS:
                continue  # its folder is reported above
            if used in FREE:
                report(path, line, target, "product code includes " + used + "/")
            elif RANK[used] > RANK[folder]:
                report(path, line, target, "runs up from %s/ to %s/" % (folder, used))
            elif RANK[used] == RANK[folder]:
                report(path, line, target, "runs sideways from %s/ to %s/" % (folder, used))

    # The core must not reach Qt through any chain of includes.
    reaches = {}

    def qt_chain(path, seen):
        if path in reaches:
            return reaches[path]
        if path in seen:
            return None
        seen.add(path)
        chain = None
        if path in direct_qt:
            chain = [path, "<%s>" % direct_qt[path][1]]
        else:
            for target in graph.get(path, []):
                sub = qt_chain(target, seen)
                if sub:
                    chain = [path] + sub
                    break
        reaches[path] = chain
        return chain

    for path in files:
        if not is_core(path) or path in direct_qt:
            continue
        chain = qt_chain(path, set())
        if chain:
            report(path, 0, chain[1], "the Qt-free core reaches Qt: " + " -> ".join(chain))
    return found


def pending(path, why):
    for prefix, kind, reason in PENDING:
        if path.startswith(prefix) and kind in why:
            return reason
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    failures = 0
    for path, line, target, why in sorted(check(root)):
        where = "%s:%d" % (path, line) if line else path
        reason = pending(path, why)
        if reason:
            print("pending: %s: %s: %s (%s)" % (where, target, why, reason))
        else:
            print("%s: %s: %s" % (where, target, why))
            failures += 1
    if failures:
        print("check-layers: %d include(s) against the layers" % failures)
        return 1
    print("check-layers: the includes follow the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
