#!/usr/bin/env python3
"""The include check on small trees: what it must refuse, and what it must let pass."""
import importlib.util
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("check_layers", os.path.join(HERE, "check-layers.py"))
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)


def findings(files):
    """The (file, reason) pairs the check reports for a tree of the given files."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        return [(path, why) for path, _, _, why in check_layers.check(root)]


class CheckLayersTest(unittest.TestCase):
    def assertFinds(self, files, path, reason):
        found = findings(files)
        self.assertTrue(any(p == path and reason in why for p, why in found), found)

    def test_refused(self):
        base = {"host/H.h": "", "tree/T.h": "", "indicators/I.h": "", "records/R.h": "",
                "exportexcel/Workbook.h": "", "exportexcel/ExportExcelApi.h": "",
                "platform/P.h": "#include <QObject>\n", "tests/support/S.h": ""}
        cases = [
            ("records/R.cpp", '#include "tree/T.h"\n', "runs up from records/ to tree/"),
            ("tree/X.cpp", '#include "indicators/I.h"\n', "runs sideways"),
            ("exportexcel/E.cpp", '#include "records/R.h"\n', "may use host/"),
            ("indicators/X.cpp", '#include "exportexcel/Workbook.h"\n', "include its Api.h only"),
            ("records/X.cpp", '#include "tests/support/S.h"\n', "product code includes tests/"),
            ("window/W.cpp", "  #  include <QPainter>\n", "Qt header outside"),
            ("tests/records/X.cpp", "#include <QString>\n", "Qt header outside"),
            ("intf/Registry.h", '#include "platform/P.h"\n', "the Qt-free core reaches Qt"),
            ("records/Y.cpp", '#include "H.h"\n', "not spelt from the repository root"),
            # A repository header in angle brackets is checked as a quoted one is.
            ("records/A.cpp", "#include <tree/T.h>\n", "runs up from records/ to tree/"),
            # A path through ".." counts where it lands, not where it starts.
            ("records/B.cpp", '#include "host/../tree/T.h"\n', "runs up from records/ to tree/"),
            ("records/C.cpp", '#include "host/../tree/T.h"\n', "not spelt from the repository root"),
            # A caller may include the call interface only, so it may not lead further in.
            ("exportexcel/ExportExcelApi.h", '#include "exportexcel/Workbook.h"\n',
             "includes its internals"),
            # A folder the layers do not know is no way around them.
            ("newlib/N.cpp", '#include "app/A.h"\n', "a top-level folder of sources"),
        ]
        for path, text, reason in cases:
            with self.subTest(path=path):
                self.assertFinds(dict(base, **{path: text}), path, reason)

    def test_a_chain_of_includes_reaches_qt(self):
        files = {"platform/P.h": "#include <QWidget>\n",
                 "intf/A.h": '#include "host/B.h"\n',
                 "host/B.h": '#include "platform/P.h"\n',
                 "tests/records/T.cpp": '#include "intf/A.h"\n'}
        found = findings(files)
        self.assertIn(("tests/records/T.cpp",
                       "the Qt-free core reaches Qt: tests/records/T.cpp -> intf/A.h -> "
                       "host/B.h -> platform/P.h -> <QWidget>"), found)

    def test_allowed(self):
        files = {
            "host/H.h": "#include <string>\n#include <queue>\n",
            "platform/P.h": '#include <QWidget>\n#include "host/H.h"\n',
            "intf/IntfForm.h": '#include "platform/P.h"\n',
            "records/R.cpp": '#include "intf/IntfMod.h"\n#include "tollcharge/TollChargeApi.h"\n',
            "intf/IntfMod.h": "",
            "tollcharge/TollChargeApi.h": "",
            "window/W.cpp": '#include "records/R.h"\n#include "platform/P.h"\n',
            "records/R.h": "",
            "app/A.cpp": '#include <QApplication>\n#include "window/W.h"\n',
            "window/W.h": "",
            "tests/window/T.cpp": '#include <QTest>\n#include "app/A.h"\n',
            "app/A.h": "",
            "tools/gallery/G.cpp": "#include <QImage>\n",
            "exportexcel/ExportExcelApi.h": "#include <cstdint>\n",
            "exportexcel/Workbook.cpp": '#include "exportexcel/Workbook.h"\n'
                                        '#include "exportexcel/ExportExcelApi.h"\n',
            "exportexcel/Workbook.h": "",
            "tests/records/A.cpp": "#include <gtest/gtest.h>\n#include <records/R.h>\n",
            "cmake/readme.txt": "",
        }
        self.assertEqual(findings(files), [])


if __name__ == "__main__":
    unittest.main()
