#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the Trashlet developers
# SPDX-License-Identifier: MIT
"""The layer check on small source trees: each case one tree and the faults it must report."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

ORDER = "Layers, top to bottom: `app/` > `gadget/` > `monitor/` `settings/` > `framework/dialogs/` > `framework/` > `trash/` > `base/`\n"

# (name, files as path: text, known exceptions, pieces of the expected faults; none = passes)
CASES = [
    ("downward arrows pass",
     {"app/main.cpp": '#include "gadget/Unit1.h"\n#include "base/log.h"\n',
      "gadget/Unit1.cpp": '#include "gadget/Unit1.h"\n#include "framework/dialogs/Box.h"\n',
      "framework/dialogs/Box.cpp": '#include "framework/Types.h"\n#include "Version.h"\n'},
     [], []),
    ("an upward arrow fails",
     {"monitor/Show.cpp": '#include "gadget/Unit1.h"\n'},
     [], ["monitor/Show.cpp: includes gadget/Unit1.h: monitor/ may not use gadget/, which is above it"]),
    ("a subfolder counts as its own layer",
     {"framework/Application.cpp": '  # include "framework/dialogs/Box.h"\n'},
     [], ["framework/ may not use framework/dialogs/, which is above it"]),
    ("a sideways arrow fails",
     {"settings/File.cpp": '#include "monitor/Display.h"\n'},
     [], ["settings/ may not use monitor/, which is beside it"]),
    ("a platform header serves the same platform's code above it, and only it",
     {"framework/linux/Window.cpp": '#include "trash/linux/window.h"\n',
      "framework/windows/Window.cpp": '#include "trash/linux/window.h"\n',
      "framework/Window.cpp": '#include "trash/linux/window.h"\n'},
     [], ["framework/windows/Window.cpp: includes trash/linux/window.h, a platform header private to trash/",
          "framework/Window.cpp: includes trash/linux/window.h, a platform header private to trash/"]),
    ("base/'s platform headers serve the same platform above it, and only it",
     {"trash/linux/trash.cpp": '#include "base/linux/posix_io.h"\n',
      "trash/windows/bin.cpp": '#include "base/linux/posix_io.h"\n',
      "trash/log.cpp": '#include "base/linux/posix_io.h"\n'},
     [], ["trash/windows/bin.cpp: includes base/linux/posix_io.h, a platform header private to base/",
          "trash/log.cpp: includes base/linux/posix_io.h, a platform header private to base/"]),
    ("a cycle is named",
     {"framework/A.cpp": '#include "framework/dialogs/B.h"\n',
      "framework/dialogs/B.cpp": '#include "framework/A.h"\n'},
     [], ["cycle among framework/, framework/dialogs/"]),
    ("a folder outside the order fails",
     {"extra/io.cpp": "", "trash/x.cpp": '#include "extra/io.h"\n'},
     [], ["extra/io.cpp: its folder is not in", "trash/x.cpp: includes extra/io.h, whose folder is not in"]),
    ("a known exception passes, and a stale one fails",
     {"framework/Application.cpp": '#include "framework/dialogs/Box.h"\n'},
     [("framework/Application.cpp", "framework/dialogs/Box.h"), ("framework/Gone.cpp", "gadget/Unit1.h")],
     ["KNOWN_EXCEPTIONS: framework/Gone.cpp no longer includes gadget/Unit1.h"]),
    ("a folder's public header set holds the others to it, and not itself or the tests",
     {"trash/CMakeLists.txt": "# FILE_SET HEADERS FILES in a comment counts for nothing\n"
                              "target_sources(t PUBLIC FILE_SET HEADERS BASE_DIRS x FILES\n  counter.h\n)\n"
                              "target_sources(t PUBLIC FILE_SET HEADERS FILES linux/put.h)\n",
      "framework/A.cpp": '#include "trash/counter.h"\n',
      "framework/linux/B.cpp": '#include "trash/linux/put.h"\n#include "trash/linux/inner.h"\n',
      "trash/linux/put.cpp": '#include "trash/linux/inner.h"\n',
      "tests/trash/inner_test.cpp": '#include "trash/linux/inner.h"\n'},
     [], ["framework/linux/B.cpp: includes trash/linux/inner.h, which is not one of trash/'s public headers"]),
    ("tests/ may include anything",
     {"tests/gadget/drop_test.cpp": '#include "trash/linux/posix_io.h"\n#include "app/CommandLine.h"\n'},
     [], []),
]


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        for name, files, exceptions, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tree:
                with open(os.path.join(tree, "README.md"), "w", encoding="utf-8") as readme:
                    readme.write("# x\n\n" + ORDER)
                for path, text in files.items():
                    os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
                    with open(os.path.join(tree, path), "w", encoding="utf-8") as source:
                        source.write(text)
                saved = check_layers.KNOWN_EXCEPTIONS
                check_layers.KNOWN_EXCEPTIONS = exceptions
                errors = io.StringIO()
                try:
                    with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(errors):
                        status = check_layers.main([tree])
                finally:
                    check_layers.KNOWN_EXCEPTIONS = saved
                self.assertEqual(status, 1 if expected else 0, errors.getvalue())
                for piece in expected:
                    self.assertIn(piece, errors.getvalue())

    def test_readme_without_the_order_line_is_an_error(self):
        with tempfile.TemporaryDirectory() as tree:
            with open(os.path.join(tree, "README.md"), "w", encoding="utf-8") as readme:
                readme.write("# x\n")
            with self.assertRaises(SystemExit) as stop:
                check_layers.main([tree])
            self.assertIn("no line starting with", str(stop.exception))


if __name__ == "__main__":
    unittest.main()
