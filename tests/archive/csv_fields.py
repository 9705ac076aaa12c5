"""Reads a CSV file with Python's own reader and writes the named columns of
every row, each value followed by a NUL byte, so that a test can compare
them with what it sent, whatever bytes they hold.

Usage: csv_fields.py <csv> <out> <column>...
"""
import csv
import sys

csv.field_size_limit(1 << 30)
with open(sys.argv[1], newline="", encoding="utf-8") as source:
    rows = list(csv.DictReader(source))
with open(sys.argv[2], "w", newline="", encoding="utf-8") as out:
    out.write("".join(row[name] + "\0" for row in rows for name in sys.argv[3:]))
