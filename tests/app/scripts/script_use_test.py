#!/usr/bin/env python3
"""baseinfo-host as a script uses it: the real binary started as a process, what it writes
read by jq and Python's csv module, changes given back in one batch, on a document file and
on a document on the test server (BASEINFO_TEST_PG; "skip" skips the server's cases).

Usage: script_use_test.py BIN_DIR [unittest arguments]
"""
import csv
import hashlib
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BIN = os.path.abspath(sys.argv.pop(1))
HOST = os.path.join(BIN, "baseinfo-host")
SAMPLE = os.path.join(BIN, "Samples", "Sample.db")
SERVER = os.environ.get("BASEINFO_TEST_PG", "")

# Values of every kind that a careless reader or writer would change: a tab, line breaks,
# quotes, a backslash before n, Chinese, a leading minus and a comma.
TEXTS = {
    "BZDW": '某某"设计"院,\t第二栏',
    "YSMC": "第一行\n第二行\r\n第三行 C:\\new\\t",
    "SHR": "-5",
}
# A pick-list entry and typed dates, with what is stored for them.
TYPED = {
    "GLDJ": ("一级公路", "一级公路"),
    "TBSJ": ("2012/4/5", "2012年04月05日"),
}


def run(*args, stdin=None, cwd=None, env=None):
    return subprocess.run([HOST, *args], input=stdin, capture_output=True, cwd=cwd, env=env,
                          timeout=120)


def tool(name):
    path = shutil.which(name)
    if not path:
        raise AssertionError(name + " is not installed (scripts/install-deps.sh test)")
    return path


def jq(program, data, *args):
    r = subprocess.run([tool("jq"), *args, program], input=data, capture_output=True,
                       timeout=60)
    if r.returncode != 0:
        raise AssertionError("jq failed: " + r.stderr.decode())
    return r.stdout


class Store:
    """A copy of the sample document: a file in a folder of its own, or a document on the
    test server."""

    counter = 0

    def __init__(self, kind):
        self.kind = kind
        self.folder = tempfile.mkdtemp(prefix="script_use_")
        file = os.path.join(self.folder, "Sample.db")
        shutil.copyfile(SAMPLE, file)
        if kind == "file":
            self.name = file
            return
        Store.counter += 1
        self.schema = "script_use_%d_%d" % (os.getpid(), Store.counter)
        self.name = SERVER + ("&" if "?" in SERVER else "?") + "document=" + self.schema
        r = run("copy", file, self.name)
        if r.returncode != 0:
            raise AssertionError("copy to the server failed: " + r.stderr.decode())

    def state(self):
        """What the document holds, byte for byte: the file and what lies beside it, or the
        server's rows of the document."""
        if self.kind == "file":
            files = sorted(os.listdir(self.folder))
            with open(self.name, "rb") as f:
                return files, hashlib.sha256(f.read()).hexdigest()
        r = subprocess.run([tool("pg_dump"), "--data-only", "--schema=" + self.schema,
                            "--dbname=" + SERVER], capture_output=True, timeout=60)
        if r.returncode != 0:
            raise AssertionError("pg_dump failed: " + r.stderr.decode())
        # Newer dumps fence themselves with a key of their own each time; a sequence's
        # position is not transactional on the server (a rolled-back insert moves it too).
        return re.sub(rb"(?m)^(\\(un)?restrict |SELECT pg_catalog\.setval\().*$", b"",
                      r.stdout)

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        if self.kind == "server":
            subprocess.run([tool("psql"), "-q", "--dbname=" + SERVER, "-c",
                            'DROP SCHEMA IF EXISTS "%s" CASCADE' % self.schema],
                           capture_output=True, timeout=60)


def stores():
    kinds = ["file"]
    if SERVER != "skip":
        if not SERVER:
            raise AssertionError("BASEINFO_TEST_PG names no server (scripts/pg-test-server.sh)")
        kinds.append("server")
    return kinds


def items(document):
    r = run("list", document, "--json")
    assert r.returncode == 0, r.stderr.decode()
    return json.loads(r.stdout.decode("utf-8"))["items"]


def csv_rows(document):
    r = run("list", document, "--csv")
    assert r.returncode == 0, r.stderr.decode()
    return list(csv.DictReader(io.StringIO(r.stdout.decode("utf-8"), newline="")))


def contents(rows):
    return {(int(i["group"]), i["code"]): i["content"] for i in rows if i["code"]}


def key(rows, code):
    return next((int(i["group"]), code) for i in rows if i["code"] == code)


class ScriptUse(unittest.TestCase):
    def each_store(self):
        for kind in stores():
            store = Store(kind)
            self.addCleanup(store.close)
            yield kind, store

    def test_a_round_trip_through_jq_and_through_csv_keeps_every_kind_of_value(self):
        for kind, store in self.each_store():
            with self.subTest(store=kind):
                listed = items(store.name)
                wanted = {key(listed, c): v for c, v in TEXTS.items()}
                wanted.update({key(listed, c): v for c, (_, v) in TYPED.items()})
                given = {"%d:%s" % key(listed, c): v for c, v in TEXTS.items()}
                given.update({"%d:%s" % key(listed, c): v for c, (v, _) in TYPED.items()})
                # The whole list back, changed by jq: what did not change stays.
                changed = jq('.items |= map(("\\(.group):\\(.code)") as $k '
                             '| if $c[$k] then .content = $c[$k] else . end)',
                             run("list", store.name, "--json").stdout, "--argjson", "c",
                             json.dumps(given))
                r = run("set", store.name, "--from", "-", stdin=changed)
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                self.assertIn("set 5 items", r.stdout.decode())
                after = contents(items(store.name))
                for k, v in wanted.items():
                    self.assertEqual(after[k], v, k)
                self.assertEqual(contents(csv_rows(store.name)), after, "CSV and JSON agree")
                for (group, code), v in wanted.items():
                    got = run("get", store.name, code, str(group), "--json")
                    self.assertEqual(jq(".value", got.stdout, "-j").decode(), v)

                # Back through the CSV: only the lines that differ, written by csv.
                rows = csv_rows(store.name)
                again = {"BZDW": "回\t到\n\"CSV\"\\", "GLDJ": "二级公路", "TBSJ": "20130606"}
                out = io.StringIO(newline="")
                writer = csv.DictWriter(out, fieldnames=list(rows[0].keys()))
                writer.writeheader()
                for row in rows:
                    if row["code"] in again:
                        writer.writerow(dict(row, content=again[row["code"]]))
                changes = os.path.join(store.folder, "changes.csv")
                with open(changes, "w", encoding="utf-8", newline="") as f:
                    f.write(out.getvalue())
                r = run("set", store.name, "--from", changes)
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                after = contents(csv_rows(store.name))
                self.assertEqual(after[key(rows, "BZDW")], again["BZDW"])
                self.assertEqual(after[key(rows, "GLDJ")], "二级公路")
                self.assertEqual(after[key(rows, "TBSJ")], "2013年06月06日")
                self.assertEqual(after[key(rows, "YSMC")], TEXTS["YSMC"], "not given, kept")

    def test_one_refused_value_writes_nothing_and_every_refusal_is_named(self):
        for kind, store in self.each_store():
            with self.subTest(store=kind):
                listed = items(store.name)
                before = store.state()
                changes = {"items": [
                    {"group": key(listed, "BZDW")[0], "code": "BZDW", "content": "好的值"},
                    {"code": "GLDJ", "content": "五级公路"},
                    {"code": "TBSJ", "content": "2009-2-30"},
                    {"code": "GCJSJ", "content": "5"},
                    {"code": "NOSUCH", "content": "x"},
                ]}
                r = run("set", store.name, "--from", "-", stdin=json.dumps(changes).encode())
                message = r.stderr.decode()
                self.assertEqual(r.returncode, 11, message)
                for expected in ["4 of the 5 changes refused, nothing was written",
                                 'item 2: "GLDJ" takes one of its entries', "五级公路",
                                 'item 3: "TBSJ" takes a date', 'item 4: "GCJSJ" is computed',
                                 'item 5: no item "NOSUCH"']:
                    self.assertIn(expected, message)
                self.assertNotIn("BZDW", message)
                self.assertEqual(r.stdout, b"")
                self.assertEqual(store.state(), before, "the refused batch wrote")

    def test_changes_in_other_shapes_and_broken_ones(self):
        store = Store("file")
        self.addCleanup(store.close)
        cases = [
            # The array alone; a CSV of two columns, LF line ends and a byte-order mark.
            (b'[{"code": "BZDW", "content": "\\u6570\\u7EC4"}]', 0, "数组"),
            ("\ufeffcode,content\nBZDW,\"两\n列\"\n".encode(), 0, "两\n列"),
            (b"code,content\nBZDW,\"open\n", 6, "a quote is not closed"),
            (b"code,content\nBZDW,a,b\n", 6, "line 2 has 3 fields, the header 2"),
            (b"group,code,content\nx,BZDW,a\n", 6, 'the group must be an integer, not "x"'),
            (b"name,content\nBZDW,a\n", 6, 'names no "code" and "content"'),
            (b'{"items": [{"code": "BZDW"}]}', 6, 'item 1 has no text "content"'),
            (b'{"items": [', 6, "not valid JSON"),
            (b'{"items": [{"code": "BZDW", "content": "\\u0000"}]}', 6, "NUL"),
            (b'[{"code": "BZDW", "content": "a"}, {"code": "BZDW", "content": "b"}]', 11,
             "item 2: \"BZDW\" in group 1 is given again (first at item 1)"),
            (b'[{"code": "NOSUCH", "content": "a"}]', 5, 'item 1: no item "NOSUCH"'),
            (b"code,content\nBZDW,\xff\n", 6, "not valid UTF-8"),
        ]
        for data, code, text in cases:
            with self.subTest(data=data):
                before = store.state()
                r = run("set", store.name, "--from", "-", stdin=data)
                self.assertEqual(r.returncode, code, r.stderr.decode())
                if code == 0:
                    got = run("get", store.name, "BZDW").stdout.decode()
                    self.assertEqual(got, text + "\n")
                else:
                    self.assertIn(text, r.stderr.decode())
                    self.assertEqual(store.state(), before)
        r = run("set", store.name, "BZDW", "--from", "-", stdin=b"")
        self.assertEqual(r.returncode, 1)
        self.assertIn("set --from takes the document alone", r.stderr.decode())

    def test_list_and_get_tell_what_set_takes(self):
        store = Store("file")
        self.addCleanup(store.close)
        listed = {i["code"]: i for i in items(store.name) if i["code"]}
        gldj = listed["GLDJ"]
        self.assertEqual((gldj["kind"], gldj["type"]), (2, "pick"))
        self.assertIn("一级公路", gldj["entries"])
        self.assertEqual(gldj["group_name"], "工程特征信息")
        self.assertEqual((listed["TBSJ"]["type"], listed["TBSJ"]["entries"]), ("date", []))
        self.assertEqual(listed["BZDW"]["type"], "text")
        self.assertFalse(listed["GCJSJ"]["settable"])
        self.assertIn("computed", listed["GCJSJ"]["reason"])
        self.assertTrue(listed["BZDW"]["settable"])
        self.assertEqual(listed["JZMJ"]["required"], listed["JZMJ"]["flag"] != 0)
        got = json.loads(run("get", store.name, "GLDJ", "--json").stdout)
        self.assertEqual(got["group"], gldj["group"])
        for field in ["name", "group_name", "kind", "type", "flag", "required", "entries",
                      "settable", "reason"]:
            self.assertEqual(got[field], gldj[field], field)
        row = next(r for r in csv_rows(store.name) if r["code"] == "GLDJ")
        self.assertEqual(row["entries"].split("\\"), gldj["entries"])
        self.assertEqual((row["type"], row["settable"], row["kind"]), ("pick", "true", "2"))

    def test_output_goes_where_it_is_asked_or_the_exit_says_it_did_not(self):
        store = Store("file")
        self.addCleanup(store.close)
        # --trace on the standard error: the JSON stays JSON.
        r = run("get", store.name, "YSMC", "--json", "--trace")
        self.assertEqual(r.returncode, 0)
        jq(".value", r.stdout)
        self.assertIn("received", r.stderr.decode())
        shell = tool("sh")
        for args, redirect, code, reason in [
            (["get", store.name, "YSMC"], ">/dev/full", 12, "No space left on device"),
            (["list", store.name, "--json"], ">/dev/full", 12, "No space left on device"),
            (["--help"], ">/dev/full", 12, "No space left on device"),
            (["get", store.name, "YSMC"], ">&-", 9, "Bad file descriptor"),
        ]:
            r = subprocess.run([shell, "-c", '"$@" ' + redirect, "sh", HOST, *args],
                               capture_output=True, timeout=60)
            self.assertEqual(r.returncode, code, args)
            self.assertIn("cannot write the standard output: " + reason, r.stderr.decode())
        # A reader that stops early: a closed pipe.
        p = subprocess.Popen([HOST, "list", store.name, "--json"], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        p.stdout.close()
        self.assertEqual(p.wait(timeout=60), 9)
        self.assertIn("Broken pipe", p.stderr.read().decode())
        p.stderr.close()
        # "-" as an output: the standard output where the output is text, refused elsewhere.
        r = run("description", "get", store.name, "-")
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertTrue(r.stdout.startswith(b"{\\rtf"), r.stdout[:40])
        for args in [["export", store.name, "-"], ["report", store.name, "-"],
                     ["template", "save", store.name, "-"], ["render", store.name, "0", "-"]]:
            r = run(*args, cwd=store.folder)
            self.assertEqual(r.returncode, 1, args)
            self.assertIn("standard output", r.stderr.decode())
            self.assertFalse(os.path.exists(os.path.join(store.folder, "-")), args)
        # set DOC CODE -: the value from the standard input, without its final line feed.
        r = run("set", store.name, "BZDW", "-", stdin="-多行\n值\n".encode())
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertEqual(json.loads(run("get", store.name, "BZDW", "--json").stdout)["value"],
                         "-多行\n值")

    def test_every_exit_code_a_command_gives_is_in_its_help(self):
        store = Store("file")
        self.addCleanup(store.close)
        d = store.name
        missing = os.path.join(store.folder, "none.db")
        not_db = os.path.join(store.folder, "text.db")
        with open(not_db, "w") as f:
            f.write("not a document")
        required = next(i for i in items(d) if i["flag"] & 4 and i["settable"])
        empty = Store("file")
        self.addCleanup(empty.close)
        self.assertEqual(run("set", empty.name, required["code"], "").returncode, 0)
        cases = [
            (["get", d, "YSMC"], 0), (["get", missing, "YSMC"], 3), (["get", d, "NOSUCH"], 5),
            (["get", not_db, "YSMC"], 3), (["list", missing], 3), (["list", d, "--bad"], 1),
            (["set", d, "GLDJ", "五级公路"], 11), (["set", d, "GCJSJ", "1"], 11),
            (["set", d, "NOSUCH", "1"], 5), (["set", d, "--from", missing], 6),
            (["set", d, "--from", not_db], 6), (["set", missing, "BZDW", "x"], 3),
            (["check", empty.name, "4"], 7), (["check", missing], 3),
            (["template", "apply", d, missing], 6), (["export", d, "-"], 1),
            (["description", "set", d, missing], 6),
            (["new", missing, os.path.join(store.folder, "n.db")], 6),
            (["copy", d, d], 3),
        ]
        helps = {}
        for args, code in cases:
            r = run(*args)
            self.assertEqual(r.returncode, code, (args, r.stderr.decode()))
            name = " ".join(args[:2]) if args[0] in ("template", "description") else args[0]
            if name not in helps:
                h = run("help", *name.split())
                self.assertEqual(h.returncode, 0, name)
                helps[name] = h.stdout.decode()
            self.assertRegex(helps[name], r"(?m)^ +%d  \S" % code,
                             "help %s does not list exit %d" % (name, code))

    def test_every_command_family_has_help(self):
        for args, names in [(["template", "--help"], ["template save", "template apply"]),
                            (["description", "-h"], ["description get", "description set"]),
                            (["help", "template"], ["template save", "template apply"]),
                            (["help", "help"], ["help [COMMAND]"]),
                            (["set", "--help"], ["--from FILE"])]:
            r = run(*args)
            self.assertEqual(r.returncode, 0, (args, r.stderr.decode()))
            for name in names:
                self.assertIn(name, r.stdout.decode(), args)
            self.assertIn("Exit status:", r.stdout.decode())

    def test_libreoffice_keeps_texts_as_texts_with_the_readmes_import(self):
        store = Store("file")
        self.addCleanup(store.close)
        for code, value in [("BZDW", "0012"), ("SHR", "330106199001011234")]:
            self.assertEqual(run("set", store.name, code, value).returncode, 0)
        listed = os.path.join(store.folder, "items.csv")
        with open(listed, "wb") as f:
            f.write(run("list", store.name, "--csv").stdout)
        columns = len(csv_rows(store.name)[0])
        # The import the README gives: UTF-8, every column as text.
        formats = "/".join("%d/2" % k for k in range(1, columns + 1))
        self.assertEqual(formats, "1/2/2/2/3/2/4/2/5/2/6/2/7/2/8/2/9/2/10/2/11/2/12/2")
        office = tool("soffice")
        profile = "-env:UserInstallation=file://" + os.path.join(store.folder, "profile")
        sheet = os.path.join(store.folder, "sheet")
        back = os.path.join(store.folder, "back")
        for args in [["--infilter=CSV:44,34,76,1," + formats, "--convert-to", "ods",
                      "--outdir", sheet, listed],
                     ["--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir",
                      back, os.path.join(sheet, "items.ods")]]:
            r = subprocess.run([office, "--headless", profile, *args], capture_output=True,
                               timeout=240)
            self.assertEqual(r.returncode, 0, r.stderr.decode())
        with open(os.path.join(back, "items.csv"), encoding="utf-8", newline="") as f:
            rows = {r["code"]: r for r in csv.DictReader(f)}
        self.assertEqual(rows["BZDW"]["content"], "0012")
        self.assertEqual(rows["SHR"]["content"], "330106199001011234")
        # What the spreadsheet saved goes back in as it is.
        r = run("set", store.name, "--from", os.path.join(back, "items.csv"))
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertIn("set 0 items", r.stdout.decode())

    def test_read_commands_leave_the_folder_as_they_found_it(self):
        store = Store("file")
        self.addCleanup(store.close)
        out = tempfile.mkdtemp(prefix="script_use_out_")
        self.addCleanup(shutil.rmtree, out, True)
        before = sorted(os.listdir(store.folder))
        self.assertEqual(before, ["Sample.db"])
        for args in [["get", store.name, "YSMC"], ["list", store.name, "--csv"],
                     ["check", store.name], ["export", store.name, os.path.join(out, "a.XLS")],
                     ["report", store.name, os.path.join(out, "a.pdf")]]:
            r = run(*args)
            self.assertIn(r.returncode, (0, 7), (args, r.stderr.decode()))
            self.assertEqual(sorted(os.listdir(store.folder)), before, args)


if __name__ == "__main__":
    unittest.main()
