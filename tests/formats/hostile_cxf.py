#!/usr/bin/env python3
"""Writes colour exchange files of spectra far longer than any instrument measures, for the C++
tests of the reader's limits, and one that reads.

usage: hostile_cxf.py FOLDER
  spectrum.cxf   a 4 MB "cc:CxF" object whose reflectance spectrum holds a million values
  values.cxf     an older "CXF" sample of 120000 Value elements (4 MB)
  ok.cxf         a 36-value spectrum (380-730 nm in 10 nm steps) of a red ink
"""

import os
import sys

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<cc:CxF xmlns:cc="http://colorexchangeformat.com/CxF3-core">
  <cc:Resources>
    <cc:ObjectCollection>
      <cc:Object ObjectType="Standard" Name="Ink" Id="1">
        <cc:ColorValues>
          <cc:ReflectanceSpectrum ColorSpecification="M0">"""
TAIL = """</cc:ReflectanceSpectrum>
        </cc:ColorValues>
      </cc:Object>
    </cc:ObjectCollection>
    <cc:ColorSpecificationCollection>
      <cc:ColorSpecification Id="M0">
        <cc:MeasurementSpec>
          <cc:WavelengthRange StartWL="380" Increment="10"/>
        </cc:MeasurementSpec>
      </cc:ColorSpecification>
    </cc:ColorSpecificationCollection>
  </cc:Resources>
</cc:CxF>
"""


def spectrum(values):
    return HEAD + " ".join(values) + TAIL


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "spectrum.cxf"), "w") as f:
        f.write(spectrum(["0.5"] * 1000000))
    with open(os.path.join(folder, "values.cxf"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<CXF><SampleSet><Sample><Name>Long</Name>'
                "<SampleAttribute><Spectrum>\n")
        for i in range(120000):
            f.write('<Value Name="%d">0.5</Value>\n' % (380 + i))
        f.write("</Spectrum></SampleAttribute></Sample></SampleSet></CXF>\n")
    red = ["%.4f" % (0.05 if 380 + 10 * i < 590 else 0.85) for i in range(36)]
    with open(os.path.join(folder, "ok.cxf"), "w") as f:
        f.write(spectrum(red))


if __name__ == "__main__":
    main()
