#!/usr/bin/env python3
"""Writes the CTest file of one test program: a test per GoogleTest suite.

usage: gtest_suites.py PROGRAM CTEST_FILE PREFIX WORKDIR [COSTLY_SOURCE...]

The program lists its cases (with the file of each); every suite becomes one
CTest test that runs its cases in one process, so a program and its engine
start once per suite, not once per case. A suite from one of the costly
sources (those that run the demo) gets a cost by its number of cases, so a
parallel run starts it first.
"""
import json
import os
import subprocess
import sys
import tempfile


def bracket(text):
    """A CMake bracket argument holding `text` byte for byte."""
    eq = "="
    while "]" + eq + "]" in text:
        eq += "="
    return "[" + eq + "[" + text + "]" + eq + "]"


def main():
    program, ctest_file, prefix, workdir = sys.argv[1:5]
    costly = {os.path.realpath(p) for p in sys.argv[5:]}
    with tempfile.TemporaryDirectory() as tmp:
        listing = os.path.join(tmp, "list.json")
        env = dict(os.environ, QV_TEST="1")
        run = subprocess.run([program, "--gtest_list_tests", "--gtest_output=json:" + listing],
                             cwd=workdir, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=120)
        if run.returncode != 0 or not os.path.exists(listing):
            sys.stderr.write(run.stdout.decode(errors="replace"))
            sys.exit("gtest_suites: %s did not list its tests" % program)
        with open(listing) as f:
            suites = json.load(f)["testsuites"]
    lines = []
    for suite in suites:
        name = suite["name"]
        cases = suite["testsuite"]
        files = {os.path.realpath(c.get("file", "")) for c in cases}
        cost = 100 * len(cases) if files & costly else len(cases)
        test = bracket(prefix + name)
        # Typed and value-parameterised suites are named "Prefix/Suite" or
        # "Suite/0"; the filter takes the name as it is.
        lines.append("add_test(%s %s %s --gtest_brief=1)" % (test, bracket(program),
                                                             bracket("--gtest_filter=" + name + ".*")))
        lines.append("set_tests_properties(%s PROPERTIES WORKING_DIRECTORY %s ENVIRONMENT %s COST %d)"
                     % (test, bracket(workdir), bracket("QV_TEST=1"), cost))
    tmp_file = ctest_file + ".tmp"
    with open(tmp_file, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp_file, ctest_file)


if __name__ == "__main__":
    main()
