#!/usr/bin/python3
"""Regenerates Mirvane's artwork.

Writes, next to this folder (in resources/):
  start.gif        - the diagram shown on the canvas at start-up
  icon-32.png      - program icon, 32 x 32
  icon-16.png      - program icon, 16 x 16, drawn by hand after the design
  icon-N.png       - program icon at N = 48, 64, 128 and 256 px, from the design
  icon.svg         - the scalable program icon, from the design
  hand-cursor.png  - pointing hand for link labels, hot spot (5, 0)

Everything is drawn here from primitives or pixel maps, so the output is the
same on every run.  Needs Pillow and the IPA P Gothic font.
"""

import math
import os
import shutil
import subprocess
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, ".."))


# ---------------------------------------------------------------------------
# Font
# ---------------------------------------------------------------------------

DEBIAN_FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"


def find_font():
    """Locates IPA P Gothic through fontconfig, else at the Debian path."""
    if shutil.which("fc-match"):
        try:
            path = subprocess.run(
                ["fc-match", "-f", "%{file}", "IPAPGothic"],
                capture_output=True, text=True, check=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            path = ""
        # fc-match always answers with something; only take a real IPA font.
        if path and os.path.isfile(path) and "ipa" in os.path.basename(path).lower():
            return path
    if os.path.isfile(DEBIAN_FONT):
        return DEBIAN_FONT
    sys.exit("IPA P Gothic not found (Debian package fonts-ipafont-gothic)")


# ---------------------------------------------------------------------------
# start.gif
# ---------------------------------------------------------------------------

SIZE = 400
SS = 4  # drawn at 4x, then scaled down for smooth thin lines

INK = (34, 34, 40)
RED = (214, 48, 49)
BLUE = (40, 96, 210)
TRAIL = (120, 120, 128)
GREY = (150, 150, 156)
SOFT = (96, 96, 104)
SKIN = (255, 226, 196)
TUNIC = (255, 196, 64)
WOOD = (238, 206, 150)
PENCIL = (250, 204, 70)
WHITE = (255, 255, 255)


class Canvas:
    """Drawing helpers working in final-image pixel coordinates."""

    def __init__(self, font_path):
        self.img = Image.new("RGB", (SIZE * SS, SIZE * SS), WHITE)
        self.d = ImageDraw.Draw(self.img)
        self.font_path = font_path
        self.fonts = {}

    @staticmethod
    def s(p):
        return (p[0] * SS, p[1] * SS)

    def font(self, px):
        if px not in self.fonts:
            self.fonts[px] = ImageFont.truetype(self.font_path, px * SS)
        return self.fonts[px]

    def line(self, pts, colour, width=1.5):
        w = max(1, round(width * SS))
        pts = [self.s(p) for p in pts]
        self.d.line(pts, fill=colour, width=w, joint="curve")
        # round caps
        r = w / 2
        for p in (pts[0], pts[-1]):
            self.d.ellipse((p[0] - r, p[1] - r, p[0] + r, p[1] + r), fill=colour)

    def dashed(self, a, b, colour, dash=4, gap=3, width=1.2):
        length = math.dist(a, b)
        ux, uy = (b[0] - a[0]) / length, (b[1] - a[1]) / length
        t = 0.0
        while t < length:
            e = min(t + dash, length)
            self.line([(a[0] + ux * t, a[1] + uy * t),
                       (a[0] + ux * e, a[1] + uy * e)], colour, width)
            t += dash + gap

    def polygon(self, pts, fill=None, outline=None, width=1.2):
        pts = [self.s(p) for p in pts]
        if fill is not None:
            self.d.polygon(pts, fill=fill)
        if outline is not None:
            self.d.line(pts + [pts[0]], fill=outline,
                        width=max(1, round(width * SS)), joint="curve")

    def circle(self, c, r, fill=None, outline=None, width=1.2):
        box = ((c[0] - r) * SS, (c[1] - r) * SS, (c[0] + r) * SS, (c[1] + r) * SS)
        self.d.ellipse(box, fill=fill, outline=outline,
                       width=max(1, round(width * SS)) if outline else 0)

    def arrow(self, start, direction, length, colour, width=2.0, head=9.0):
        dx, dy = direction
        n = math.hypot(dx, dy)
        dx, dy = dx / n, dy / n
        tip = (start[0] + dx * length, start[1] + dy * length)
        base = (tip[0] - dx * head, tip[1] - dy * head)
        self.line([start, (base[0] + dx * 1.5, base[1] + dy * 1.5)], colour, width)
        half = head * 0.42
        px, py = -dy, dx
        self.polygon([tip,
                      (base[0] + px * half, base[1] + py * half),
                      (base[0] + dx * 2.2, base[1] + dy * 2.2),
                      (base[0] - px * half, base[1] - py * half)], fill=colour)
        return tip

    def text(self, xy, s, colour, px=13, anchor="mm"):
        self.d.text(self.s(xy), s, font=self.font(px), fill=colour, anchor=anchor)

    def finish(self):
        return self.img.resize((SIZE, SIZE), Image.LANCZOS)


def unit(v):
    n = math.hypot(*v)
    return (v[0] / n, v[1] / n)


def bezier(p0, p1, p2, p3, steps):
    out = []
    for i in range(steps + 1):
        t = i / steps
        a = (1 - t) ** 3
        b = 3 * (1 - t) ** 2 * t
        c = 3 * (1 - t) * t * t
        d = t ** 3
        out.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
                    a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))
    return out


def trail_points(pen, centre, r0, turns, r_end, phi0):
    """The drawn line: up from the pen, over the top, into a spiral."""
    k = math.log(r0 / r_end) / (turns * 2 * math.pi)
    # Spiral winds with the angle decreasing (left across the top, then down).
    spiral = []
    steps = int(turns * 160)
    for i in range(steps + 1):
        th = turns * 2 * math.pi * i / steps
        r = r0 * math.exp(-k * th)
        phi = phi0 - th
        spiral.append((centre[0] + r * math.cos(phi), centre[1] + r * math.sin(phi)))
    # Tangent where the spiral starts (direction of travel).
    e = spiral[0]
    tx, ty = unit((spiral[1][0] - e[0], spiral[1][1] - e[1]))
    lead = bezier(pen, (pen[0], pen[1] - 90), (e[0] - tx * 110, e[1] - ty * 110), e, 160)
    return lead + spiral[1:]


def draw_chaser(c, pen):
    """Little round-headed fellow holding a pencil whose point is `pen`."""
    hand = (pen[0] + 27, pen[1] - 9)
    body = (hand[0] + 14, hand[1] + 4)
    head = (body[0] + 1, body[1] - 27)
    # legs
    c.line([(body[0] - 5, body[1] + 11), (body[0] - 8, body[1] + 25),
            (body[0] - 13, body[1] + 25)], INK, 1.5)
    c.line([(body[0] + 5, body[1] + 11), (body[0] + 8, body[1] + 25),
            (body[0] + 13, body[1] + 25)], INK, 1.5)
    # back arm (waving a little)
    c.line([(body[0] + 8, body[1] - 6), (body[0] + 17, body[1] - 1),
            (body[0] + 20, body[1] - 9)], INK, 1.5)
    # body: rounded tunic
    c.d.rounded_rectangle(((body[0] - 10) * SS, (body[1] - 12) * SS,
                           (body[0] + 10) * SS, (body[1] + 13) * SS),
                          radius=8 * SS, fill=TUNIC, outline=INK, width=round(1.3 * SS))
    # pencil, from the hand down to the point
    d = unit((pen[0] - hand[0], pen[1] - hand[1]))
    p = (-d[1], d[0])
    tail = (hand[0] - d[0] * 9, hand[1] - d[1] * 9)
    cone = (pen[0] - d[0] * 8, pen[1] - d[1] * 8)
    hw = 3.2
    c.polygon([(tail[0] + p[0] * hw, tail[1] + p[1] * hw),
               (cone[0] + p[0] * hw, cone[1] + p[1] * hw),
               (cone[0] - p[0] * hw, cone[1] - p[1] * hw),
               (tail[0] - p[0] * hw, tail[1] - p[1] * hw)], fill=PENCIL, outline=INK)
    c.polygon([(cone[0] + p[0] * hw, cone[1] + p[1] * hw), pen,
               (cone[0] - p[0] * hw, cone[1] - p[1] * hw)], fill=WOOD, outline=INK)
    lead = (pen[0] - d[0] * 3, pen[1] - d[1] * 3)
    c.polygon([(lead[0] + p[0] * 1.3, lead[1] + p[1] * 1.3), pen,
               (lead[0] - p[0] * 1.3, lead[1] - p[1] * 1.3)], fill=INK, outline=INK, width=0.8)
    # front arm and hand over the pencil
    c.line([(body[0] - 7, body[1] - 6), (hand[0] + 1, hand[1] - 1)], INK, 1.5)
    c.circle(hand, 3.4, fill=SKIN, outline=INK, width=1.2)
    # head
    c.circle(head, 14, fill=SKIN, outline=INK, width=1.3)
    c.circle((head[0] - 6, head[1] - 1), 1.7, fill=INK)
    c.circle((head[0] + 4, head[1] - 1), 1.7, fill=INK)
    c.d.arc(((head[0] - 6) * SS, (head[1] - 1) * SS, (head[0] + 3) * SS, (head[1] + 7) * SS),
            start=25, end=155, fill=INK, width=round(1.2 * SS))
    # a tuft of hair
    c.line([(head[0] - 2, head[1] - 14), (head[0] - 5, head[1] - 20)], INK, 1.3)
    c.line([(head[0] + 2, head[1] - 14), (head[0] + 3, head[1] - 20)], INK, 1.3)
    return head, body


def draw_pointer(c, tip):
    """Arrow-shaped mouse pointer with its point at `tip`."""
    x, y = tip
    pts = [(0, 0), (0, 21), (5, 16.5), (8.5, 24.5), (12, 23), (8.6, 15.2), (15, 15.2)]
    c.polygon([(x + a, y + b) for a, b in pts], fill=WHITE, outline=INK, width=1.3)


def draw_wonderer(c, feet):
    """Small figure with a question mark: the person holding the mouse."""
    x, y = feet
    head = (x, y - 34)
    c.line([(x - 4, y - 14), (x - 6, y)], INK, 1.4)
    c.line([(x + 4, y - 14), (x + 6, y)], INK, 1.4)
    c.d.rounded_rectangle(((x - 7) * SS, (y - 25) * SS, (x + 7) * SS, (y - 10) * SS),
                          radius=6 * SS, fill=(200, 222, 255), outline=INK,
                          width=round(1.2 * SS))
    # arm reaching to the right, towards the pointer
    c.line([(x + 5, y - 20), (x + 14, y - 24)], INK, 1.4)
    c.circle(head, 9, fill=SKIN, outline=INK, width=1.2)
    c.circle((head[0] - 3, head[1] - 1), 1.2, fill=INK)
    c.circle((head[0] + 3, head[1] - 1), 1.2, fill=INK)
    c.d.arc(((head[0] - 2) * SS, (head[1] + 3) * SS, (head[0] + 2) * SS, (head[1] + 6) * SS),
            start=200, end=340, fill=INK, width=round(1.0 * SS))
    c.text((head[0] - 14, head[1] - 15), "?", BLUE, px=17)


def make_start(font_path):
    c = Canvas(font_path)

    pen = (288.0, 258.0)          # where the chaser's pencil touches the paper
    mouse = (76.0, 214.0)         # pointer tip

    # the line left behind
    trail = trail_points(pen, centre=(112, 110), r0=84, turns=2.4, r_end=7,
                         phi0=math.radians(-18))
    c.line(trail, TRAIL, 1.4)
    c.text((250, 128), "描かれる線", SOFT, px=13, anchor="lm")

    # pull towards the pointer, with a faint guide all the way there
    pull = unit((mouse[0] - pen[0], mouse[1] - pen[1]))
    heading = unit((-0.62, 0.78))
    new = unit((pull[0] * 0.8 + heading[0], pull[1] * 0.8 + heading[1]))

    red_tip = (pen[0] + pull[0] * 108, pen[1] + pull[1] * 108)
    c.dashed((red_tip[0] + pull[0] * 6, red_tip[1] + pull[1] * 6),
             (mouse[0] + 7, mouse[1] + 4), GREY)

    # small turning mark from the current heading to the new one
    a0 = math.degrees(math.atan2(heading[1], heading[0]))
    a1 = math.degrees(math.atan2(new[1], new[0]))
    rr = 60
    c.d.arc(((pen[0] - rr) * SS, (pen[1] - rr) * SS, (pen[0] + rr) * SS, (pen[1] + rr) * SS),
            start=a0 + 3, end=a1 - 6, fill=SOFT, width=round(1.1 * SS))
    ta = math.radians(a1 - 3)
    tipp = (pen[0] + rr * math.cos(ta), pen[1] + rr * math.sin(ta))
    tang = (-math.sin(ta), math.cos(ta))   # direction of increasing angle
    c.arrow((tipp[0] - tang[0] * 6, tipp[1] - tang[1] * 6), tang, 6, SOFT, width=1.0, head=6)

    c.arrow(pen, pull, 108, RED)
    c.arrow(pen, heading, 86, BLUE)
    c.arrow(pen, new, 96, INK)

    c.text((pen[0] - 60, pen[1] - 32), "引っぱる力", RED, px=13)
    blue_end = (pen[0] + heading[0] * 86, pen[1] + heading[1] * 86)
    c.text((blue_end[0] + 4, blue_end[1] + 14), "今の向き", BLUE, px=13)
    black_end = (pen[0] + new[0] * 96, pen[1] + new[1] * 96)
    c.text((black_end[0] - 6, black_end[1] + 2), "新しい向き", INK, px=13, anchor="rm")

    _, body = draw_chaser(c, pen)
    c.text((body[0] + 2, body[1] + 42), "ペン", INK, px=13)

    draw_pointer(c, mouse)
    draw_wonderer(c, (38, 262))
    c.text((60, 284), "マウス", INK, px=13)

    c.text((200, 384), "左ボタンを押したまま、マウスを動かしてみよう", SOFT, px=12)

    rgb = c.finish()
    pal = rgb.quantize(colors=128, method=Image.Quantize.MEDIANCUT,
                       dither=Image.Dither.NONE)
    pal.save(os.path.join(OUT, "start.gif"), format="GIF")


# ---------------------------------------------------------------------------
# Pixel maps: icons and cursor
# ---------------------------------------------------------------------------

def from_map(rows, colours):
    """Builds a palette image from rows of characters; '.' is transparent."""
    h = len(rows)
    w = len(rows[0])
    assert all(len(r) == w for r in rows), "ragged pixel map"
    keys = ["."] + sorted(k for k in colours if k != ".")
    img = Image.new("P", (w, h), 0)
    flat = []
    for k in keys:
        flat.extend(colours.get(k, (0, 0, 0)))
    img.putpalette(flat)
    index = {k: i for i, k in enumerate(keys)}
    img.putdata([index[ch] for row in rows for ch in row])
    img.info["transparency"] = 0
    return img


def save_png(img, name):
    img.save(os.path.join(OUT, name), format="PNG", transparency=0, optimize=False)


HAND = [
    "....BBB.............",
    "...BWWWB............",
    "...BWWWB............",
    "...BWWWB............",
    "...BWWWB............",
    "...BWWWB............",
    "...BWWWB............",
    "...BWWWBBBB.........",
    "...BWWWBWWWBBBB.....",
    "...BWWWBWWWBWWWBBB..",
    "...BWWWBWWWBWWWBWWB.",
    "BBBBWWWBWWWBWWWBWWB.",
    "BWWBWWWWWWWWWWWWWWB.",
    "BWWWBWWWWWWWWWWWWWB.",
    ".BWWWWWWWWWWWWWWWWB.",
    ".BWWWWWWWWWWWWWWWWB.",
    "..BWWWWWWWWWWWWWWWB.",
    "..BWWWWWWWWWWWWWWB..",
    "...BWWWWWWWWWWWWWB..",
    "...BWWWWWWWWWWWWB...",
    "...BBBBBBBBBBBBBB...",
    "...BWWWWWWWWWWWWB...",
    "...BWWWWWWWWWWWWB...",
    "...BBBBBBBBBBBBBB...",
]


def make_cursor():
    rows = [r.ljust(32, ".") for r in HAND] + ["." * 32] * (32 - len(HAND))
    img = from_map(rows, {"B": (0, 0, 0), "W": (255, 255, 255)})
    save_png(img, "hand-cursor.png")


# ---------------------------------------------------------------------------
# Icons: the chaser riding a pencil that leaves a looped line
# ---------------------------------------------------------------------------

ICON_COLOURS = {
    "k": (44, 36, 58),      # outline
    "g": (84, 84, 96),      # graphite
    "w": (240, 206, 150),   # bare wood
    "y": (252, 202, 60),    # pencil paint
    "Y": (255, 236, 150),   # paint, lit side
    "o": (220, 146, 34),    # paint, shaded side
    "s": (196, 202, 214),   # metal band
    "S": (132, 138, 154),   # metal band, shade
    "p": (240, 128, 150),   # eraser
    "f": (255, 220, 186),   # face and hands
    "r": (226, 62, 62),     # tunic
    "R": (168, 36, 48),     # tunic shade
    "b": (40, 104, 226),    # the drawn line
}

F = 8  # supersampling for the shape masks


class Sprite:
    """A small pixel grid built from supersampled shape masks."""

    def __init__(self, size):
        self.n = size
        self.px = [["."] * size for _ in range(size)]

    def mask(self, draw, threshold=0.5):
        """draw(ImageDraw, scale) paints white on black; returns covered pixels."""
        big = Image.new("L", (self.n * F, self.n * F), 0)
        draw(ImageDraw.Draw(big), F)
        small = big.reduce(F)
        cut = round(threshold * 255)
        return {(x, y) for y in range(self.n) for x in range(self.n)
                if small.getpixel((x, y)) >= cut}

    def paint(self, cells, key):
        for x, y in cells:
            self.px[y][x] = key

    def outline(self, cells, key="k", diagonal=False):
        steps = [(1, 0), (-1, 0), (0, 1), (0, -1)]
        if diagonal:
            steps += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
        ring = set()
        for x, y in cells:
            for dx, dy in steps:
                q = (x + dx, y + dy)
                if q not in cells and 0 <= q[0] < self.n and 0 <= q[1] < self.n:
                    ring.add(q)
        self.paint(ring, key)
        return ring

    def image(self):
        return from_map(["".join(r) for r in self.px], ICON_COLOURS)


def poly(pts):
    return lambda d, k: d.polygon([(x * k, y * k) for x, y in pts], fill=255)


def disc(cx, cy, r):
    return lambda d, k: d.ellipse(((cx - r) * k, (cy - r) * k, (cx + r) * k, (cy + r) * k), fill=255)


def stroke(pts, width):
    def draw(d, k):
        d.line([(x * k, y * k) for x, y in pts], fill=255, width=round(width * k), joint="curve")
        r = width * k / 2
        for x, y in (pts[0], pts[-1]):
            d.ellipse((x * k - r, y * k - r, x * k + r, y * k + r), fill=255)
    return draw


def looped_line(x0, x1, base, rx, ry, rise, steps=400):
    """A line running right with a single loop half-way (a stretched cycloid)."""
    pts = []
    for i in range(steps + 1):
        t = i / steps
        a = 2 * math.pi * t                      # one loop over the run
        x = x0 + (x1 - x0) * t + rx * math.sin(a)
        y = base - rise * t - ry * (1 - math.cos(a))
        pts.append((x, y))
    return pts


def pencil_parts(tip, end, hw, cone, band, rubber):
    """Pencil lying from `end` down to `tip`: its silhouette and, in painting
    order, the parts of it as (quad, colour key); each quad is cut to the
    silhouette."""
    ux, uy = unit((end[0] - tip[0], end[1] - tip[1]))
    vx, vy = -uy, ux          # points to the lower-right side (shade side)
    length = math.dist(tip, end)

    def at(u, v):
        return (tip[0] + ux * u + vx * v, tip[1] + uy * u + vy * v)

    def quad(u0, u1, v0, v1):
        return [at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)]

    body = [at(0, 0), at(cone, -hw), at(length, -hw), at(length, hw), at(cone, hw)]
    parts = [
        (quad(cone, length, hw * 0.3, hw + 1), "o"),
        (quad(cone, length, -hw - 1, -hw * 0.45), "Y"),
        (quad(-1, cone, -hw - 1, hw + 1), "w"),
        (quad(-1, cone * 0.42, -hw - 1, hw + 1), "g"),
        (quad(length - rubber - band, length - rubber, -hw - 1, hw + 1), "s"),
        (quad(length - rubber - band, length - rubber, hw * 0.3, hw + 1), "S"),
        (quad(length - rubber, length + 1, -hw - 1, hw + 1), "p"),
    ]
    return body, parts


def pencil(sp, **shape):
    """Paints the pencil into a sprite; returns its silhouette."""
    outline, parts = pencil_parts(**shape)
    body = sp.mask(poly(outline), 0.45)
    sp.paint(body, "y")
    for pts, key in parts:
        sp.paint(body & sp.mask(poly(pts)), key)
    sp.outline(body)
    return body


# The icon's one design, in the pixels of the 32 px icon: the rider on a pencil
# that leaves a looped line. The 32 px icon is this design pixel by pixel; the
# larger ones and the scalable icon draw it as shapes; the 16 px icon is drawn
# by hand after it, since the shapes this small turn to mush.
DESIGN = {
    "line": (bezier((4.6, 26.6), (8.0, 29.6), (12.0, 29.4), (15.0, 28.6), 40)
             + looped_line(15.0, 35.0, 28.8, 7.2, 3.8, 2.4), 1.9),
    # the rider's far leg hangs behind the pencil; only the boot shows below
    "leg": ([(17.2, 12.0), (20.2, 17.4)], 2.0),
    "boot": [(19.0, 16.8), (22.4, 17.2), (23.0, 19.4), (19.2, 19.4)],
    "pencil": dict(tip=(4.2, 26.8), end=(29.0, 5.0), hw=2.9, cone=6.5, band=2.6, rubber=3.0),
    "torso": [(12.6, 15.2), (13.6, 9.4), (19.4, 9.4), (20.2, 14.2)],
    "torso_shade": [(17.6, 9.0), (20.5, 9.0), (20.5, 15.0), (18.2, 15.0)],
    "arm": ([(14.2, 11.2), (11.6, 16.0)], 1.6),
    "hand": (11.5, 16.4, 1.5),
    "head": (16.2, 5.8, 4.0),
    # eyes looking ahead, down towards the point, and a tuft of hair
    "dots": ((14, 5), (14, 6), (17, 5), (17, 6), (15, 0), (17, 0)),
}


def make_icon_32():
    d = DESIGN
    sp = Sprite(32)
    sp.paint(sp.mask(stroke(*d["line"]), 0.4), "b")

    leg = sp.mask(stroke(*d["leg"]), 0.45)
    boot = sp.mask(poly(d["boot"]), 0.45)
    sp.outline(leg | boot)
    sp.paint(leg, "R")
    sp.paint(boot, "k")

    pencil(sp, **d["pencil"])

    torso = sp.mask(poly(d["torso"]), 0.45)
    arm = sp.mask(stroke(*d["arm"]), 0.45)
    hand = sp.mask(disc(*d["hand"]), 0.45)
    head = sp.mask(disc(*d["head"]), 0.45)
    sp.outline(torso | arm | hand | head)
    sp.paint(torso, "r")
    sp.paint(torso & sp.mask(poly(d["torso_shade"])), "R")
    sp.paint(head, "f")
    sp.outline(arm | hand)          # keeps the arm apart from the tunic
    sp.paint(arm | hand, "f")
    for x, y in d["dots"]:
        sp.px[y][x] = "k"
    save_png(sp.image(), "icon-32.png")


# At 16 x 16 the loop is placed by hand: a smooth curve this small turns to mush.
LOOP_16 = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "...........bbb..",
    "..........b...b.",
    "..........b...b.",
    "...........b.b..",
    "............b...",
    "..b........b.b..",
    "...bbbbbbbb...bb",
]


def make_icon_16():
    sp = Sprite(16)
    for y, row in enumerate(LOOP_16):
        for x, ch in enumerate(row):
            if ch != ".":
                sp.px[y][x] = ch
    pencil(sp, tip=(1.2, 12.8), end=(12.4, 1.6), hw=2.0, cone=3.6, band=1.5, rubber=1.7)
    save_png(sp.image(), "icon-16.png")


# ---------------------------------------------------------------------------
# The design as shapes: larger icons and the scalable one
# ---------------------------------------------------------------------------

RING = 1.0  # the outline's width outside each shape, as in the pixel icon


def design_shapes():
    """The design as a list of shapes in painting order. Each shape is
    (kind, geometry, colour key, clip): kind "line" (points, width), "polygon"
    (points, extra border width) or "disc" (centre x, y, radius); clip is a
    polygon the shape is cut to, or None. An outline is the same shape grown by
    the ring and painted first, in the outline colour."""
    d = DESIGN
    out = []

    def outlined(kind, geo, key, grow=RING):
        if kind == "line":
            out.append(("line", (geo[0], geo[1] + 2 * grow), "k", None))
        elif kind == "polygon":
            out.append(("polygon", (geo, 2 * grow), "k", None))
        else:
            out.append(("disc", (geo[0], geo[1], geo[2] + grow), "k", None))

    out.append(("line", d["line"], "b", None))

    outlined("line", d["leg"], "k")
    outlined("polygon", d["boot"], "k")
    out.append(("line", d["leg"], "R", None))
    out.append(("polygon", (d["boot"], 0), "k", None))

    body, parts = pencil_parts(**d["pencil"])
    outlined("polygon", body, "k")
    out.append(("polygon", (body, 0), "y", None))
    out += [("polygon", (pts, 0), key, body) for pts, key in parts]

    outlined("polygon", d["torso"], "k")
    outlined("line", d["arm"], "k")
    outlined("disc", d["hand"], "k")
    outlined("disc", d["head"], "k")
    out.append(("polygon", (d["torso"], 0), "r", None))
    out.append(("polygon", (d["torso_shade"], 0), "R", d["torso"]))
    out.append(("disc", d["head"], "f", None))
    outlined("line", d["arm"], "k")
    outlined("disc", d["hand"], "k")
    out.append(("line", d["arm"], "f", None))
    out.append(("disc", d["hand"], "f", None))

    hx, hy, hr = d["head"]
    for x in (14.5, 17.5):                        # the eyes
        out.append(("line", ([(x, 5.5), (x, 6.5)], 1.0), "k", None))
    for x0, x1 in ((15.6, 15.2), (16.8, 17.4)):   # the tuft
        out.append(("line", ([(x0, hy - hr - 0.6), (x1, 0.5)], 0.9), "k", None))
    return out


def hex_colour(key):
    return "#%02x%02x%02x" % ICON_COLOURS[key]


def svg_points(pts):
    return " ".join("%.2f,%.2f" % p for p in pts)


def make_icon_svg():
    """The design as a scalable icon, 32 units square."""
    shapes = design_shapes()
    clips = []
    body = []
    for kind, geo, key, clip in shapes:
        colour = hex_colour(key)
        attrs = ""
        if clip is not None:
            if clip not in clips:
                clips.append(clip)
            attrs = ' clip-path="url(#clip%d)"' % clips.index(clip)
        if kind == "line":
            pts, width = geo
            body.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="%.2f" '
                        'stroke-linecap="round" stroke-linejoin="round"%s/>'
                        % (svg_points(pts), colour, width, attrs))
        elif kind == "polygon":
            pts, grow = geo
            border = (' stroke="%s" stroke-width="%.2f" stroke-linejoin="round"' % (colour, grow)
                      if grow else "")
            body.append('<polygon points="%s" fill="%s"%s%s/>' % (svg_points(pts), colour, border, attrs))
        else:
            cx, cy, r = geo
            body.append('<circle cx="%.2f" cy="%.2f" r="%.2f" fill="%s"%s/>' % (cx, cy, r, colour, attrs))
    defs = "".join('<clipPath id="clip%d"><polygon points="%s"/></clipPath>' % (i, svg_points(c))
                   for i, c in enumerate(clips))
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">\n'
            '<title>Mirvane</title>\n<defs>%s</defs>\n%s\n</svg>\n' % (defs, "\n".join(body)))
    with open(os.path.join(OUT, "icon.svg"), "w", encoding="utf-8") as f:
        f.write(text)


def render_design(size):
    """The design drawn smoothly at size x size pixels."""
    ss = 4                       # supersampling for smooth edges
    k = size * ss / 32.0
    canvas = Image.new("RGBa", (size * ss, size * ss), (0, 0, 0, 0))

    def mask_of(kind, geo):
        m = Image.new("L", canvas.size, 0)
        d = ImageDraw.Draw(m)
        if kind == "line":
            # Segment by segment with a round joint at each point: one long
            # wide polyline frays where its many short segments meet.
            pts, width = geo
            r = width * k / 2
            for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
                d.line([(x0 * k, y0 * k), (x1 * k, y1 * k)], fill=255, width=max(1, round(width * k)))
            for x, y in pts:
                d.ellipse((x * k - r, y * k - r, x * k + r, y * k + r), fill=255)
        elif kind == "polygon":
            pts, grow = geo
            d.polygon([(x * k, y * k) for x, y in pts], fill=255)
            if grow:
                d.line([(x * k, y * k) for x, y in pts + pts[:1]], fill=255,
                       width=max(1, round(grow * k)), joint="curve")
                for x, y in pts:
                    r = grow * k / 2
                    d.ellipse((x * k - r, y * k - r, x * k + r, y * k + r), fill=255)
        else:
            cx, cy, r = geo
            d.ellipse(((cx - r) * k, (cy - r) * k, (cx + r) * k, (cy + r) * k), fill=255)
        return m

    for kind, geo, key, clip in design_shapes():
        m = mask_of(kind, geo)
        if clip is not None:
            m = ImageChops.multiply(m, mask_of("polygon", (clip, 0)))
        canvas.paste(ICON_COLOURS[key] + (255,), mask=m)
    return canvas.reduce(ss).convert("RGBA")


ICON_SIZES = (48, 64, 128, 256)


def make_large_icons():
    for size in ICON_SIZES:
        render_design(size).save(os.path.join(OUT, "icon-%d.png" % size), format="PNG")


def main():
    font = find_font()
    make_start(font)
    make_icon_32()
    make_icon_16()
    make_large_icons()
    make_icon_svg()
    make_cursor()


if __name__ == "__main__":
    main()
