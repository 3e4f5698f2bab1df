#!/usr/bin/python3
"""Writes examples/lamp-circuit.dxf: a small electrical drawing in millimetres, above the origin.

A battery feeds a lamp through a fuse, a switch and a resistor; the symbols are blocks, so an
import that keeps blocks makes library components of them. Run with Debian's python3 (ezdxf):
    /usr/bin/python3 tools/make_example_drawing.py examples/lamp-circuit.dxf
"""
import sys

import ezdxf
from ezdxf import bbox, units


def symbols(doc):
    # resistor: a box between two leads, 20 mm long
    r = doc.blocks.new("RESISTOR")
    r.add_line((0, 0), (5, 0))
    r.add_lwpolyline([(5, -2), (15, -2), (15, 2), (5, 2)], close=True)
    r.add_line((15, 0), (20, 0))
    # lamp: a circle with a cross, 20 mm long
    lamp = doc.blocks.new("LAMP")
    lamp.add_line((0, 0), (5, 0))
    lamp.add_circle((10, 0), 5)
    lamp.add_line((6.46, -3.54), (13.54, 3.54))
    lamp.add_line((6.46, 3.54), (13.54, -3.54))
    lamp.add_line((15, 0), (20, 0))
    # fuse: a box with a line through it
    fuse = doc.blocks.new("FUSE")
    fuse.add_line((0, 0), (20, 0))
    fuse.add_lwpolyline([(5, -1.5), (15, -1.5), (15, 1.5), (5, 1.5)], close=True)
    # switch: an open contact
    sw = doc.blocks.new("SWITCH")
    sw.add_line((0, 0), (6, 0))
    sw.add_line((6, 0), (15, 4))
    sw.add_circle((6, 0), 0.8)
    sw.add_line((14, 0), (20, 0))


def main(path):
    doc = ezdxf.new("R2000", setup=False)
    doc.units = units.MM
    doc.header["$MEASUREMENT"] = 1
    symbols(doc)
    msp = doc.modelspace()
    # battery at the left, upright: two plates between (20, 40) and (20, 60)
    msp.add_line((20, 20), (20, 46))
    msp.add_line((12, 46), (28, 46))
    msp.add_line((16, 50), (24, 50))
    msp.add_line((20, 50), (20, 80))
    msp.add_text("G1 12 V", dxfattribs={"height": 3.5}).set_placement((30, 47))
    # the top wire: fuse, switch and resistor in a row
    msp.add_line((20, 80), (35, 80))
    msp.add_blockref("FUSE", (35, 80))
    msp.add_text("F1 1 A", dxfattribs={"height": 3.5}).set_placement((37, 85))
    msp.add_line((55, 80), (70, 80))
    msp.add_blockref("SWITCH", (70, 80))
    msp.add_text("S1", dxfattribs={"height": 3.5}).set_placement((75, 87))
    msp.add_line((90, 80), (105, 80))
    msp.add_blockref("RESISTOR", (105, 80))
    msp.add_text("R1 10R", dxfattribs={"height": 3.5}).set_placement((107, 85))
    msp.add_line((125, 80), (140, 80))
    # down the right side and back along the bottom through the lamp
    msp.add_line((140, 80), (140, 20))
    msp.add_line((140, 20), (90, 20))
    msp.add_blockref("LAMP", (70, 20))
    msp.add_text("H1 12 V 5 W", dxfattribs={"height": 3.5}).set_placement((66, 28))
    msp.add_line((70, 20), (20, 20))
    # junction dots and a frame with a title
    for x, y in ((20, 80), (140, 80), (140, 20), (20, 20)):
        msp.add_circle((x, y), 1)
    msp.add_lwpolyline([(5, 5), (175, 5), (175, 110), (5, 110)], close=True)
    msp.add_text("LAMP CIRCUIT", dxfattribs={"height": 5}).set_placement((10, 100))
    box = bbox.extents(msp)
    doc.header["$EXTMIN"] = box.extmin
    doc.header["$EXTMAX"] = box.extmax
    doc.saveas(path)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "examples/lamp-circuit.dxf")
