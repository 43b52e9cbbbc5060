#!/usr/bin/env python3
"""Prints the multipart form of a request recorded by the stand-in as JSON, read with the email
package: {"path", "parts": [{"name", "filename", "headers": [[k, v]], "body_hex"}]}."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from warrow_standin import parse_form  # noqa: E402

raw = open(sys.argv[1], "rb").read()
head, _, body = raw.partition(b"\r\n\r\n")
content_type = ""
for line in head.split(b"\r\n")[1:]:
    key, _, value = line.decode("latin-1").partition(":")
    if key.strip().lower() == "content-type":
        content_type = value.strip()
parts = [{"name": name, "filename": filename, "headers": [[k, str(v)] for k, v in headers],
          "body_hex": value.hex()} for name, filename, headers, value in parse_form(content_type, body)]
print(json.dumps({"path": head.split(b" ")[1].decode("latin-1"), "parts": parts}))
