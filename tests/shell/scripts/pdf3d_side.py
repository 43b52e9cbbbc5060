"""Projects points through the initial 3D view of a PDF page, from the file's numbers alone.

Usage: pdf3d_side.py file.pdf page centre_x centre_y centre_z x y z [x y z ...]
Reads the page's 3D annotation, its view /3DV, the view's camera-to-world matrix /C2W and its
perspective field of view with qpdf's JSON, then projects the centre and the other points (3D
artwork space) as a PDF 3D camera does: the camera at the matrix's translation looks along its
own z axis with its y axis up in the picture, and, the matrix being a rotation of a right-handed
space, its x axis to the picture's left. Prints the determinant of the matrix's 3x3 part, then
"right" or "left": on which side of the projected centre the mean of the other points lands."""
import json
import math
import subprocess
import sys


def main(argv):
    pdf, page = argv[1], int(argv[2])
    numbers = [float(v) for v in argv[3:]]
    points = [numbers[i:i + 3] for i in range(0, len(numbers), 3)]
    if len(points) < 2:
        sys.exit("a centre and at least one point are needed")
    document = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", pdf], check=True,
                                          capture_output=True, text=True).stdout)
    objects = document["qpdf"][1]

    def value(reference):
        if isinstance(reference, str) and reference.endswith(" R"):
            return objects["obj:" + reference]["value"]
        return reference

    catalog = value(objects["trailer"]["value"]["/Root"])
    kids = value(value(catalog["/Pages"])["/Kids"])
    annotations = [value(a) for a in value(value(kids[page - 1]).get("/Annots", []))]
    three_d = [a for a in annotations if a.get("/Subtype") == "/3D"]
    if len(three_d) != 1:
        sys.exit("page %d has %d 3D annotations" % (page, len(three_d)))
    view = value(three_d[0]["/3DV"])
    m = [float(v) for v in value(view["/C2W"])]
    if len(m) != 12:
        sys.exit("/C2W has %d numbers" % len(m))
    x_axis, y_axis, z_axis, eye = m[0:3], m[3:6], m[6:9], m[9:12]
    determinant = (x_axis[0] * (y_axis[1] * z_axis[2] - y_axis[2] * z_axis[1])
                   - y_axis[0] * (x_axis[1] * z_axis[2] - x_axis[2] * z_axis[1])
                   + z_axis[0] * (x_axis[1] * y_axis[2] - x_axis[2] * y_axis[1]))
    fov = float(value(value(view["/P"])["/FOV"]))
    focal = 1.0 / math.tan(math.radians(fov) / 2.0)

    def picture_x(point):
        d = [point[k] - eye[k] for k in range(3)]
        camera = [sum(d[k] * axis[k] for k in range(3)) for axis in (x_axis, y_axis, z_axis)]
        if camera[2] <= 0.0:
            sys.exit("a point lies behind the camera")
        return -focal * camera[0] / camera[2]

    centre = picture_x(points[0])
    mean = sum(picture_x(p) for p in points[1:]) / (len(points) - 1)
    print("%.6f" % determinant)
    print("right" if mean > centre else "left")


if __name__ == "__main__":
    main(sys.argv)
