"""The ray tracer beside Cycles (Debian's blender) on the same OBJ scenes, at equal noise.

    taskset -c 2-14 blender -b --factory-startup -noaudio --python bench/cycles_reference.py -- \
        --bench build/bench/bin/bench_raytrace [--scene simple|sphere|packaging|all] [--rounds 3]
        [--folder DIR] [--reference-bench OTHER/bin/bench_raytrace]

bench_raytrace writes each scene (an OBJ, its environment as floats, the camera and materials as
JSON) and renders it as a process at the scene's size and samples; this script builds the same
scene in Blender and renders it with Cycles on the CPU, with as many threads as the cores the
process may run on (the ray tracer counts its threads the same way), in turns with the ray tracer
on the same cores. Each round renders every renderer twice with different seeds; the noise of a
renderer is the RMS of the difference of its two frames over the root of two, relative to their
mean radiance, so each is measured against itself and no renderer's bias counts as noise. At equal
noise a renderer's time is its time times its noise squared (the noise of a path tracer falls as
one over the root of the samples), so the ratio at equal noise is

    (ray tracer time x its noise^2) / (Cycles time x its noise^2).

The same ratio at equal samples is the plain ratio of the times. Times are medians of the rounds
and the noise is pooled over all of their pairs (a pair's noise moves with the few fireflies a
sun leaves in it). Times are of the render alone:
the ray tracer's after a warm-up render that builds its acceleration structure, Cycles' after a
warm-up render with persistent data (its scene kept between renders).
With --reference-bench a second build's bench_raytrace (an older tree) runs in the same turns.

Cycles is set up as the ray tracer works: box pixel filter one pixel wide, no adaptive sampling,
no denoising, and with "--light-paths matched" (the default) no clamping, no glossy blur and up to
64 bounces of each kind (the ray tracer ends paths by Russian roulette; "default" keeps Cycles'
own bounce limits, clamping and blur, which end paths early and cut fireflies at a bias); lambert as a diffuse BSDF, plastic as a sharp glossy layer over a
diffuse one mixed by the Fresnel term of index 1.5; the environment through the ray tracer's own
latitude-longitude mapping (+y up, u = 0.5 + atan2(x, -z) / 2 pi) with bilinear lookup.

Prints a table and writes DIR/cycles_reference.json and DIR/<scene>-<renderer>.png.
"""
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

import bpy
import numpy as np
from mathutils import Matrix


def arguments():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    options = {"bench": None, "scene": "all", "rounds": "3", "folder": None, "reference-bench": None,
               "light-paths": "matched"}
    i = 0
    while i < len(argv):
        key = argv[i][2:]
        if not argv[i].startswith("--") or key not in options or i + 1 >= len(argv):
            sys.exit("usage: blender -b --python cycles_reference.py -- --bench PATH [--scene simple|sphere|packaging|all] "
                     "[--rounds N] [--folder DIR] [--reference-bench PATH] [--light-paths matched|default]")
        options[key] = argv[i + 1]
        i += 2
    if options["light-paths"] not in ("matched", "default"):
        sys.exit("--light-paths: matched or default")
    if not options["bench"]:
        sys.exit("--bench: the bench_raytrace of a bench build is needed")
    return options


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr.strip()))
    return done.stdout


def clear_blender():
    for o in list(bpy.data.objects):
        bpy.data.objects.remove(o, do_unlink=True)
    for collection in (bpy.data.meshes, bpy.data.materials, bpy.data.cameras, bpy.data.lights, bpy.data.images,
                       bpy.data.worlds):
        for item in list(collection):
            collection.remove(item)


def material(name, spec):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    nodes, links = m.node_tree.nodes, m.node_tree.links
    nodes.clear()
    out = nodes.new("ShaderNodeOutputMaterial")
    albedo = list(spec["albedo"]) + [1.0]
    diffuse = nodes.new("ShaderNodeBsdfDiffuse")
    diffuse.inputs["Color"].default_value = albedo
    diffuse.inputs["Roughness"].default_value = 0.0
    if spec["material"] == "lambert":
        links.new(diffuse.outputs["BSDF"], out.inputs["Surface"])
    elif spec["material"] == "plastic":
        # The ray tracer's plastic: a smooth reflection chosen by the Fresnel term of index 1.5,
        # else the diffuse base.
        glossy = nodes.new("ShaderNodeBsdfGlossy")
        glossy.distribution = "SHARP"
        glossy.inputs["Color"].default_value = (1, 1, 1, 1)
        fresnel = nodes.new("ShaderNodeFresnel")
        fresnel.inputs["IOR"].default_value = 1.5
        mix = nodes.new("ShaderNodeMixShader")
        links.new(fresnel.outputs["Fac"], mix.inputs["Fac"])
        links.new(diffuse.outputs["BSDF"], mix.inputs[1])
        links.new(glossy.outputs["BSDF"], mix.inputs[2])
        links.new(mix.outputs["Shader"], out.inputs["Surface"])
    else:
        sys.exit("no Cycles counterpart for the material %s" % spec["material"])
    return m


def environment(texels, width, height):
    image = bpy.data.images.new("environment", width, height, alpha=False, float_buffer=True)
    rgba = np.ones((height, width, 4), dtype=np.float32)
    rgba[:, :, :3] = texels.reshape(height, width, 3)[::-1]  # Blender's rows run bottom to top
    image.pixels.foreach_set(rgba.ravel())
    image.update()
    world = bpy.data.worlds.new("environment")
    world.use_nodes = True
    nodes, links = world.node_tree.nodes, world.node_tree.links
    nodes.clear()

    def math_node(operation, a, b=None, c=None):
        n = nodes.new("ShaderNodeMath")
        n.operation = operation
        for i, v in enumerate((a, b, c)):
            if v is None:
                continue
            if isinstance(v, float):
                n.inputs[i].default_value = v
            else:
                links.new(v, n.inputs[i])
        return n.outputs[0]

    coordinates = nodes.new("ShaderNodeTexCoord")
    xyz = nodes.new("ShaderNodeSeparateXYZ")
    links.new(coordinates.outputs["Generated"], xyz.inputs[0])
    x, y, z = xyz.outputs["X"], xyz.outputs["Y"], xyz.outputs["Z"]
    u = math_node("MULTIPLY_ADD", math_node("ARCTAN2", x, math_node("MULTIPLY", z, -1.0)), 0.5 / math.pi, 0.5)
    cos_theta = math_node("MAXIMUM", math_node("MINIMUM", y, 1.0), -1.0)
    v = math_node("MULTIPLY_ADD", math_node("ARCCOSINE", cos_theta), -1.0 / math.pi, 1.0)
    uv = nodes.new("ShaderNodeCombineXYZ")
    links.new(u, uv.inputs["X"])
    links.new(v, uv.inputs["Y"])
    texture = nodes.new("ShaderNodeTexImage")
    texture.image = image
    texture.interpolation = "Linear"
    texture.extension = "REPEAT"
    links.new(uv.outputs["Vector"], texture.inputs["Vector"])
    background = nodes.new("ShaderNodeBackground")
    background.inputs["Strength"].default_value = 1.0
    links.new(texture.outputs["Color"], background.inputs["Color"])
    out = nodes.new("ShaderNodeOutputWorld")
    links.new(background.outputs["Background"], out.inputs["Surface"])
    return world


def build_scene(folder, name, threads, light_paths):
    clear_blender()
    with open(os.path.join(folder, name + ".json")) as f:
        spec = json.load(f)
    # The OBJ's axes as they are (forward +y, up +z is Blender's own frame): the camera and the
    # environment's mapping then take the ray tracer's numbers unchanged.
    bpy.ops.wm.obj_import(filepath=os.path.join(folder, name + ".obj"), forward_axis="Y", up_axis="Z")
    for o in spec["objects"]:
        obj = bpy.data.objects[o["name"]]
        mesh = obj.data
        mesh.polygons.foreach_set("use_smooth", [False] * len(mesh.polygons))
        mesh.materials.clear()
        mesh.materials.append(material(o["name"], o))
    scene = bpy.context.scene
    camera = bpy.data.objects.new("camera", bpy.data.cameras.new("camera"))
    scene.collection.objects.link(camera)
    m = spec["camera"]
    camera.matrix_world = Matrix([[m[i], m[4 + i], m[8 + i], m[12 + i]] for i in range(4)])
    camera.data.sensor_fit = "VERTICAL"
    camera.data.angle_y = math.radians(spec["fov"])
    scene.camera = camera
    texels = np.fromfile(os.path.join(folder, name + ".env"), dtype="<f4")
    scene.world = environment(texels, spec["environment"]["width"], spec["environment"]["height"])
    scene.render.engine = "CYCLES"
    cycles = scene.cycles
    cycles.device = "CPU"
    cycles.samples = spec["samples"]
    cycles.use_adaptive_sampling = False
    cycles.use_denoising = False
    cycles.pixel_filter_type = "BOX"
    cycles.filter_width = 1.0
    if light_paths == "matched":
        for bounces in ("max_bounces", "diffuse_bounces", "glossy_bounces", "transmission_bounces",
                        "transparent_max_bounces"):
            setattr(cycles, bounces, 64)
        cycles.volume_bounces = 0
        cycles.sample_clamp_direct = 0.0
        cycles.sample_clamp_indirect = 0.0
        cycles.blur_glossy = 0.0
    scene.render.resolution_x = scene.render.resolution_y = spec["size"]
    scene.render.resolution_percentage = 100
    scene.render.threads_mode = "FIXED"
    scene.render.threads = threads
    scene.render.use_persistent_data = True
    scene.render.film_transparent = False
    scene.view_settings.view_transform = "Standard"
    scene.render.image_settings.file_format = "OPEN_EXR"
    scene.render.image_settings.color_depth = "32"
    return spec


def cycles_render(folder, seed, samples):
    scene = bpy.context.scene
    scene.cycles.seed = seed
    scene.cycles.samples = samples
    start = time.perf_counter()
    bpy.ops.render.render()
    ms = (time.perf_counter() - start) * 1000
    path = os.path.join(folder, "cycles-frame.exr")
    bpy.data.images["Render Result"].save_render(path)
    image = bpy.data.images.load(path)
    rgba = np.empty(image.size[0] * image.size[1] * 4, dtype=np.float32)
    image.pixels.foreach_get(rgba)
    frame = rgba.reshape(image.size[1], image.size[0], 4)[::-1, :, :3].copy()
    bpy.data.images.remove(image)
    return ms, frame


def tracer_render(bench, folder, name, seed, samples):
    path = os.path.join(folder, "tracer-frame.f32")
    report = json.loads(run([bench, "--render-scene=" + name, "--samples=%d" % samples, "--seed=%d" % seed,
                             "--out=" + path]))
    frame = np.fromfile(path, dtype="<f4")
    side = int(round(math.sqrt(frame.size / 3)))
    return report["render_ms"], frame.reshape(side, side, 3)


def noise(a, b):
    """The relative noise of one frame of a pair of independent renders, and their mean."""
    mean = float((a.astype(np.float64) + b).mean() / 2)
    return float(np.sqrt(np.mean((a.astype(np.float64) - b) ** 2) / 2)) / mean, mean


def save_png(frame, path):
    h, w, _ = frame.shape
    image = bpy.data.images.new(os.path.basename(path), w, h, alpha=False, float_buffer=True)
    rgba = np.ones((h, w, 4), dtype=np.float32)
    rgba[:, :, :3] = frame[::-1]
    image.pixels.foreach_set(rgba.ravel())
    image.filepath_raw = path
    image.file_format = "PNG"
    image.save()
    bpy.data.images.remove(image)


def measure(options, folder, name, threads):
    run([options["bench"], "--write-scene=" + name, "--into=" + folder])
    spec = build_scene(folder, name, threads, options["light-paths"])
    samples = spec["samples"]
    renderers = {"tracer": lambda seed: tracer_render(options["bench"], folder, name, seed, samples),
                 "cycles": lambda seed: cycles_render(folder, seed, samples)}
    if options["reference-bench"]:
        renderers["reference"] = lambda seed: tracer_render(options["reference-bench"], folder, name, seed, samples)
    warm_ms, _ = cycles_render(folder, 1000, samples)  # builds Cycles' scene, kept by persistent data
    one_ms, _ = cycles_render(folder, 1001, 1)
    rounds = []
    for r in range(int(options["rounds"])):
        load = os.getloadavg()[0]
        order = list(renderers) if r % 2 == 0 else list(reversed(list(renderers)))
        result = {"load": load}
        for renderer in order:
            ms_a, a = renderers[renderer](2 * r + 1)
            ms_b, b = renderers[renderer](2 * r + 2)
            n, mean = noise(a, b)
            result[renderer] = {"ms": (ms_a + ms_b) / 2, "noise": n, "mean": mean}
            if r == 0:
                save_png((a + b) / 2, os.path.join(folder, "%s-%s.png" % (name, renderer)))
        rounds.append(result)
        print("%s round %d (load %.1f): %s" % (name, r + 1, load, json.dumps(result)), flush=True)
    summary = {"scene": name, "size": spec["size"], "samples": samples, "threads": threads,
               "cycles_first_ms": warm_ms, "cycles_one_sample_ms": one_ms, "rounds": rounds}
    # Times are medians of the rounds; noise is pooled over all their pairs (the root of the mean
    # of the squares), since a few fireflies more or less in one pair move it much.
    for renderer in renderers:
        summary[renderer] = {"ms": statistics.median(r[renderer]["ms"] for r in rounds),
                             "noise": math.sqrt(statistics.mean(r[renderer]["noise"] ** 2 for r in rounds)),
                             "mean": statistics.mean(r[renderer]["mean"] for r in rounds)}
    c = summary["cycles"]
    for renderer in renderers:
        if renderer != "cycles":
            t = summary[renderer]
            t["per_sample_ratio"] = t["ms"] / c["ms"]
            t["equal_noise_ratio"] = (t["ms"] * t["noise"] ** 2) / (c["ms"] * c["noise"] ** 2)
    return summary


def main():
    options = arguments()
    options["bench"] = os.path.abspath(options["bench"])
    if options["reference-bench"]:
        options["reference-bench"] = os.path.abspath(options["reference-bench"])
    folder = options["folder"] or tempfile.mkdtemp(prefix="cycles-reference-")
    os.makedirs(folder, exist_ok=True)
    threads = len(os.sched_getaffinity(0))
    names = ["simple", "sphere", "packaging"] if options["scene"] == "all" else [options["scene"]]
    summaries = [measure(options, folder, name, threads) for name in names]
    with open(os.path.join(folder, "cycles_reference.json"), "w") as f:
        json.dump(summaries, f, indent=2)
    print("\n| scene | renderer | render ms | noise | mean | time ÷ Cycles | at equal noise ÷ Cycles |")
    print("|---|---|---|---|---|---|---|")
    for s in summaries:
        for renderer in [r for r in ("reference", "tracer", "cycles") if r in s]:
            v = s[renderer]
            ratios = ("%.2f | %.2f" % (v["per_sample_ratio"], v["equal_noise_ratio"])
                      if renderer != "cycles" else "1 | 1")
            print("| %s %dx%d, %d samples, %d threads | %s | %.0f | %.4f | %.4f | %s |" % (
                s["scene"], s["size"], s["size"], s["samples"], s["threads"], renderer, v["ms"], v["noise"],
                v["mean"], ratios))
    print("\nCycles' one-sample render (scene sync and film): " +
          ", ".join("%s %.0f ms" % (s["scene"], s["cycles_one_sample_ms"]) for s in summaries))
    print("loads: " + ", ".join("%.1f" % r["load"] for s in summaries for r in s["rounds"]))
    print("written: " + folder)


main()
