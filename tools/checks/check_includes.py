#!/usr/bin/env python3
"""Checks the include edges of the source tree against the layering rules.

Layers, lowest first: utils <- shared <- features <- app. A file may include
files of its own layer and of lower ones. Code outside views (features/*/views,
shared/widgets, app/ui) includes no view code and no QtWidgets header. Feature
folders include each other without cycles.

Usage: check_includes.py SRC_DIR [--qt-widgets-dir DIR]
       check_includes.py --self-test
Exit status 1 and one line per forbidden edge when a rule is broken.
"""
import os
import re
import sys
import tempfile

LAYERS = {"utils": 0, "shared": 1, "features": 2, "app": 3}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
VIEW = re.compile(r"(^|/)(views/|shared/widgets/|app/ui/)")
DEFAULT_WIDGETS_DIR = "/usr/include/x86_64-linux-gnu/qt6/QtWidgets"


def widgets_headers(path):
    if not path or not os.path.isdir(path):
        return set()
    return {name for name in os.listdir(path) if name.startswith("Q") and "." not in name} | {"QtWidgets"}


def feature_of(rel):
    parts = rel.split("/")
    return parts[1] if parts[0] == "features" and len(parts) > 2 else None


def find_cycles(graph):
    """Strongly connected components with more than one node (Tarjan)."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return result


def check(src, widgets_dir=DEFAULT_WIDGETS_DIR):
    widgets = widgets_headers(widgets_dir)
    problems = []
    graph = {}
    edges = {}
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            layer = rel.split("/")[0]
            if layer not in LAYERS:
                continue  # main.cpp, generated headers
            is_view = bool(VIEW.search(rel))
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for kind, target in INCLUDE.findall(text):
                if kind == "<":
                    base = target.split("/")[-1]
                    if not is_view and (base in widgets or target.startswith("QtWidgets/")):
                        problems.append(f"{rel}: widget header <{target}> outside views")
                    continue
                target_layer = target.split("/")[0]
                if target_layer not in LAYERS:
                    continue
                if LAYERS[target_layer] > LAYERS[layer]:
                    problems.append(f"{rel}: includes {target} of a higher layer ({layer} -> {target_layer})")
                if not is_view and VIEW.search(target):
                    problems.append(f"{rel}: includes view code {target} outside views")
                a, b = feature_of(rel), feature_of(target)
                if a and b and a != b:
                    graph.setdefault(a, set()).add(b)
                    edges.setdefault((a, b), rel + " -> " + target)
    for component in find_cycles(graph):
        members = set(component)
        detail = "; ".join(edges[(a, b)] for (a, b) in sorted(edges) if a in members and b in members)
        problems.append("feature include cycle: " + " <-> ".join(component) + " (" + detail + ")")
    return problems


def self_test():
    cases = {
        "upward include": {"utils/a.h": '#include "features/x/b.h"\n', "features/x/b.h": ""},
        "feature cycle": {"features/x/a.h": '#include "features/y/b.h"\n', "features/y/b.h": '#include "features/x/a.h"\n'},
        "view from core": {"features/x/a.cpp": '#include "features/x/views/v.h"\n', "features/x/views/v.h": ""},
        "widgets in core": {"shared/services/s.cpp": "#include <QWidget>\n"},
    }
    clean = {"utils/a.h": "#include <QString>\n", "features/x/a.h": '#include "utils/a.h"\n',
             "features/y/b.h": '#include "features/x/a.h"\n', "features/y/views/v.cpp": "#include <QWidget>\n"}
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        fake_widgets = os.path.join(tmp, "QtWidgets")
        os.makedirs(fake_widgets)
        open(os.path.join(fake_widgets, "QWidget"), "w").close()
        for label, files in list(cases.items()) + [("clean", clean)]:
            tree = os.path.join(tmp, label.replace(" ", "_"))
            for rel, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(tree, rel)), exist_ok=True)
                with open(os.path.join(tree, rel), "w") as f:
                    f.write(text)
            found = check(tree, fake_widgets)
            if (label == "clean") == bool(found):
                failures.append(f"{label}: {found or 'nothing found'}")
    for failure in failures:
        print("self-test failed:", failure)
    print("self-test:", "ok" if not failures else "FAILED")
    return 1 if failures else 0


def main(argv):
    if "--self-test" in argv:
        return self_test()
    if not argv:
        print(__doc__)
        return 2
    widgets_dir = DEFAULT_WIDGETS_DIR
    if "--qt-widgets-dir" in argv:
        widgets_dir = argv[argv.index("--qt-widgets-dir") + 1]
    problems = check(argv[0], widgets_dir)
    for p in problems:
        print(p)
    print(f"{len(problems)} forbidden include edge(s)" if problems else "include layering: ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
