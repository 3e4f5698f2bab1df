// Draws the control library's skin images and writes them as a C++ source of resources in the alpha
// image format (zlib level 9), and optionally as PNG files to look at.
//
//   skingen OUT.cpp [PNG-FOLDER]
//
// Every image is a column of cells, one per state, drawn by the functions below.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "raster.h"

using namespace skin;

namespace {

// ---- palette ----
const Rgba kFace = C(236, 233, 216);        // dialog face under opaque pieces
const Rgba kEdgeBlue = C(0, 60, 116);       // push button and check box outlines
// Outline of check boxes and radio buttons alike, unless the control is disabled.
const Rgba kEdgeBox = C(28, 81, 128);
const Rgba kEdgeDisabled = C(201, 199, 186);
// Each Light and Deep pair gives the top and bottom stops of the two-pixel glow that PushButton
// draws inside its outline.
const Rgba kHotLight = C(255, 240, 207), kHotDeep = C(229, 151, 0);
const Rgba kDefLight = C(206, 231, 255), kDefDeep = C(105, 130, 238);
const Rgba kCheck = C(33, 161, 33), kCheckLight = C(100, 215, 100);
const Rgba kArrow = C(77, 97, 133);

// The order is the cell order within an image: AllSkins casts a cell index, or its remainder by 4,
// straight to State. The enum is unscoped so that plain int kinds, as in PushButton, can be
// compared with it.
enum State { Normal, Hot, Pressed, Disabled };

// The name serves twice, as the resource name in the generated table and as the base name of the
// PNG file.
struct Skin {
  std::string name;
  Image image;
};

// ---- push buttons, check boxes, radio buttons ----

void PushButton(Image& im, int y, int kind) {  // 0 normal, 1 hot, 2 pressed, 3 disabled, 4 default
  const double x0 = 0, y0 = y, x1 = 20, y1 = y + 23;
  Rgba top = C(255, 255, 255), mid = C(245, 244, 239), bottom = C(222, 219, 208);
  // Pressed turns the shading round, darkest at the top, so the button looks sunken.
  if (kind == Pressed) top = C(220, 219, 211), mid = C(232, 231, 225), bottom = C(242, 241, 237);
  if (kind == Disabled) top = mid = bottom = C(245, 244, 234);
  im.Fill(RoundRect(x0, y0, x1, y1, 3), VGradient(y0, y1, {{0, top}, {0.7, mid}, {1, bottom}}));
  if (kind == Hot || kind == 4) {
    Rgba a = kind == Hot ? kHotLight : kDefLight, b = kind == Hot ? kHotDeep : kDefDeep;
    // The glow starts one pixel in and is two wide, so it fills the second and third pixels from
    // the edge and leaves the outermost one to the outline drawn next.
    im.Fill(RoundRing(x0 + 1, y0 + 1, x1 - 1, y1 - 1, 2.5, 2), VGradient(y0 + 1, y1 - 1, {{0, a}, {1, b}}));
  }
  im.Fill(RoundRing(x0, y0, x1, y1, 3, 1), Solid(kind == Disabled ? kEdgeDisabled : kEdgeBlue));
}

// Fills only the interior; callers draw the outline afterwards, over the edge of the face. The
// gradient runs over y0 to y1 whatever the shape, so both should span the same rows.
void BoxFace(Image& im, const Shape& inside, double y0, double y1, State s) {
  Rgba top = C(220, 220, 215), bottom = C(255, 255, 255);
  if (s == Pressed) top = C(176, 176, 167), bottom = C(231, 230, 225);
  if (s == Disabled) top = bottom = C(255, 255, 255);
  // The hot face is orange all over. CheckBox and RadioButton then paint a pale centre on it, and
  // what stays visible is the orange band around that centre.
  if (s == Hot) top = C(255, 240, 207), bottom = C(248, 179, 48);
  im.Fill(inside, VGradient(y0, y1, {{0, top}, {1, bottom}}));
}

void CheckBox(Image& im, int y, int check, State s) {  // check 0 none, 1 checked, 2 mixed
  BoxFace(im, Rect(1, y + 1, 12, y + 12), y + 1, y + 12, s);
  // The face covers 1 to 12 and this centre 3 to 10, which leaves a hot band two pixels wide on
  // each side.
  if (s == Hot) im.Fill(Rect(3, y + 3, 10, y + 10), VGradient(y + 3, y + 10, {{0, C(232, 232, 225)}, {1, C(255, 255, 255)}}));
  // Cutting the inner 11 x 11 square out of the 13 x 13 one leaves a frame exactly one pixel wide,
  // without touching the face inside it.
  im.Fill(Minus(Rect(0, y, 13, y + 13), Rect(1, y + 1, 12, y + 12)), Solid(s == Disabled ? kEdgeDisabled : kEdgeBox));
  Rgba mark = s == Disabled ? kEdgeDisabled : kCheck;
  if (check == 1) im.Fill(Stroke({{3.5, y + 6.5}, {5.5, y + 8.8}, {9.6, y + 3.8}}, 1.9), Solid(mark));
  if (check == 2)
    im.Fill(Rect(3, y + 3, 10, y + 10),
            s == Disabled ? Solid(mark) : VGradient(y + 3, y + 10, {{0, kCheckLight}, {1, kCheck}}));
}

void RadioButton(Image& im, int y, bool checked, State s) {
  const double cx = 6.5, cy = y + 6.5;
  // The face comes first and the ring is laid over its rim, so the anti-aliased edge of the face
  // is hidden under the outline.
  BoxFace(im, Circle(cx, cy, 5.6), y + 1, y + 12, s);
  if (s == Hot) im.Fill(Circle(cx, cy, 3.9), VGradient(y + 3, y + 10, {{0, C(232, 232, 225)}, {1, C(255, 255, 255)}}));
  im.Fill(Ring(cx, cy, 6.5, 1.05), Solid(s == Disabled ? kEdgeDisabled : kEdgeBox));
  // The dot's gradient spans exactly its diameter, cy - 2.6 to cy + 2.6, so both end colours are
  // reached within it.
  if (checked)
    im.Fill(Circle(cx, cy, 2.6),
            s == Disabled ? Solid(kEdgeDisabled) : VGradient(cy - 2.6, cy + 2.6, {{0, kCheckLight}, {1, kCheck}}));
}

// ---- spin buttons and their arrows ----

void SpinButton(Image& im, int y, int w, int h, State s) {
  Rgba top = C(232, 240, 255), bottom = C(188, 207, 248), edge = C(152, 180, 230);
  if (s == Hot) top = C(246, 250, 255), bottom = C(205, 222, 255);
  if (s == Pressed) top = C(168, 190, 240), bottom = C(214, 226, 254);
  if (s == Disabled) top = bottom = C(244, 243, 238), edge = C(220, 220, 212);
  // The gradient is tied to the cell height h, so other sizes need no change here.
  im.Fill(RoundRect(0, y, w, y + h, 2), VGradient(y, y + h, {{0, top}, {1, bottom}}));
  im.Fill(RoundRing(0, y, w, y + h, 2, 1), Solid(edge));
}

// dir 0 up, 1 down, 2 left, 3 right
void Arrow(Image& im, int y, int w, int h, int dir, State s) {
  // Builds a triangle that fills the w x h box whose top left corner is at (0, y). The x position
  // is fixed at the left edge of the image; only y can be moved by the caller.
  Rgba c = s == Disabled ? C(201, 199, 186) : s == Pressed ? C(40, 60, 110) : kArrow;
  // The half-pixel inset keeps the tips inside the box. For w = 7, h = 6, y = 0 and dir 0 the
  // corners are (0.5, 5), (3.5, 1) and (6.5, 5).
  const double x0 = 0.5, x1 = w - 0.5, y0 = y + 0.5, y1 = y + h - 0.5, xm = w / 2.0, ym = y + h / 2.0;
  std::vector<std::pair<double, double>> p;
  if (dir == 0) p = {{x0, y1 - 0.5}, {xm, y0 + 0.5}, {x1, y1 - 0.5}};
  if (dir == 1) p = {{x0, y0 + 0.5}, {xm, y1 - 0.5}, {x1, y0 + 0.5}};
  if (dir == 2) p = {{x1 - 0.5, y0}, {x0 + 0.5, ym}, {x1 - 0.5, y1}};
  if (dir == 3) p = {{x0 + 0.5, y0}, {x1 - 0.5, ym}, {x0 + 0.5, y1}};
  im.Fill(Polygon(p), Solid(c));
}

// Flat tool buttons (kept with the spin images; no control draws them): normal, hot, pressed,
// disabled, checked, checked hot.
void SpeedButton(Image& im, int y, int w, int kind) {
  // Normal and disabled buttons have no face: the cell keeps the alpha of 0 that a new Image
  // starts with. The split and dropdown images still put their arrow on such a cell.
  if (kind == 0 || kind == 3) return;
  Rgba face = kind == 1 ? C(250, 250, 247) : kind == 2 ? C(226, 225, 218) : kind == 4 ? C(252, 252, 249) : C(255, 255, 255);
  im.Fill(RoundRect(0, y, w, y + 23, 3), Solid(face));
  // Pressed, checked and checked hot share the darker outline; of the kinds that get this far,
  // only hot takes the pale one.
  im.Fill(RoundRing(0, y, w, y + 23, 3, 1), Solid(kind == 2 || kind >= 4 ? C(145, 155, 156) : C(206, 206, 195)));
}

// ---- tabs and pane ----

void Pane(Image& im) {
  // Later fills cover earlier ones, so the order matters: opaque background, dark shadow, lighter
  // shadow over its outer part, then the pane body over the top left 45 x 45 pixels.
  im.Fill(Rect(0, 0, 48, 48), Solid(kFace));
  im.Fill(Rect(45, 2, 48, 48), Solid(C(214, 210, 194)));  // soft shadow right and bottom
  im.Fill(Rect(2, 45, 48, 48), Solid(C(214, 210, 194)));
  // This covers columns 46 and 47 from row 3 down, so the darker tone stays visible only in column
  // 45 and at the start of the shadow. The bottom strip works the same way.
  im.Fill(Rect(46, 3, 48, 48), Solid(C(226, 222, 206)));
  im.Fill(Rect(3, 46, 48, 48), Solid(C(226, 222, 206)));
  im.Fill(Rect(0, 0, 45, 45), VGradient(0, 45, {{0, C(252, 252, 254)}, {1, C(244, 243, 238)}}));
  im.Fill(Minus(Rect(0, 0, 45, 45), Rect(1, 1, 44, 44)), Solid(C(145, 155, 156)));
}

// kind 0 normal, 1 hot, 2 selected, 3 disabled, 4 focused; edges: which sides stand alone
void TabItem(Image& im, int y, int kind, bool leftEdge, bool rightEdge) {
  // An opaque ground first, so the pixels outside the rounded top corners show the dialog face and
  // not transparency.
  im.Fill(Rect(0, y, 18, y + 18), Solid(kFace));
  const bool selected = kind == 2 || kind == 4;
  Rgba top = C(255, 255, 255), bottom = C(236, 235, 228);
  if (selected) top = C(252, 252, 254), bottom = C(252, 252, 254);
  if (kind == 3) top = bottom = C(245, 244, 238);
  Shape body = RoundRect(0, y, 18, y + 22, 3);  // runs past the cell: no bottom corners
  // The shape is 22 rows high but the cell only 18. The box cuts it at y + 18, which drops the
  // rounded bottom corners and keeps the extra four rows out of the cell below.
  im.Fill(body, VGradient(y, y + 18, {{0, top}, {1, bottom}}), 0, y, 18, y + 18);
  Rgba edge = kind == 3 ? C(202, 200, 187) : C(145, 167, 180);
  Rgba side = Mix(edge, top, leftEdge || rightEdge ? 0.0 : 0.0);
  im.Fill(RoundRing(0, y, 18, y + 22, 3, 1), Solid(side), 0, y, 18, y + 18);
  // A side that adjoins another tab gets a line blended with the dialog face over the edge already
  // drawn. It starts four rows down, below the corner of radius 3.
  if (!leftEdge) im.Fill(Rect(0, y + 4, 1, y + 18), Solid(Mix(edge, kFace, 0.35)));
  if (!rightEdge) im.Fill(Rect(17, y + 4, 18, y + 18), Solid(Mix(edge, kFace, 0.35)));
  if (kind == 1 || selected) {
    Rgba a = kind == 4 ? C(255, 214, 120) : C(255, 200, 60), b = C(230, 140, 20);
    // Subtracting everything from y + 3 down leaves a three-row cap that follows the rounded
    // corners. It is drawn after the outline and so covers it there.
    im.Fill(Minus(RoundRect(0, y, 18, y + 22, 3), Rect(0, y + 3, 18, y + 22)), VGradient(y, y + 3, {{0, a}, {1, b}}),
            0, y, 18, y + 3);
  }
  // Tabs that are not selected are closed off by a line in the pane's outline colour. A selected
  // one goes without, so that it looks joined to the pane.
  if (!selected) im.Fill(Rect(0, y + 17, 18, y + 18), Solid(C(145, 155, 156)));
}

// ---- the themed frame ----

Rgba CaptionTop(bool active) { return active ? C(9, 97, 232) : C(122, 150, 223); }

void Caption(Image& im, int y, bool active) {
  const double h = 29;
  auto grad = active ? VGradient(y, y + h, {{0, C(58, 147, 255)}, {0.12, C(12, 105, 240)}, {0.45, C(0, 84, 227)},
                                            {0.85, C(0, 78, 216)}, {1, C(0, 64, 190)}})
                     : VGradient(y, y + h, {{0, C(160, 187, 240)}, {0.12, C(140, 170, 232)}, {0.5, C(122, 150, 223)},
                                            {1, C(110, 138, 210)}});
  im.Fill(Rect(0, y, 66, y + h), grad);
  // a light rim at the top and darker outer columns, matching the side borders
  im.Fill(Rect(0, y, 66, y + 1), Solid(active ? C(120, 180, 255) : C(190, 208, 244)));
  // The same colours as Band(0), so the caption's outer columns continue into the side borders;
  // change both together.
  Rgba outer = active ? C(0, 25, 160) : C(110, 130, 200);
  im.Fill(Rect(0, y, 1, y + h), Solid(outer));
  im.Fill(Rect(65, y, 66, y + h), Solid(outer));
  // Drawn last, so the bottom row runs through the outer columns, while those columns in turn
  // cover the ends of the top rim.
  im.Fill(Rect(0, y + h - 1, 66, y + h), Solid(active ? C(0, 50, 175) : C(105, 128, 200)));
}

// Border bands from the outside in.
Rgba Band(int i, bool active) {
  // The index must be 0 to 4, with 0 the outermost band; it is not checked.
  const Rgba on[5] = {C(0, 25, 160), C(0, 72, 241), C(0, 84, 227), C(0, 78, 216), C(0, 64, 190)};
  const Rgba off[5] = {C(110, 130, 200), C(138, 162, 226), C(122, 150, 223), C(117, 144, 218), C(105, 128, 200)};
  return active ? on[i] : off[i];
}

void SideBorder(Image& im, int y, bool active, bool left) {
  // Band 0 has to lie on the outside: column 0 for the left border, column 4 for the right one,
  // which makes the two mirror images.
  for (int i = 0; i < 5; ++i) im.Fill(Rect(left ? i : 4 - i, y, (left ? i : 4 - i) + 1, y + 31), Solid(Band(i, active)));
}

void BottomBorder(Image& im, int y, bool active) {
  // Band i fills row 4 - i, so the outermost band lands on the bottom row.
  for (int i = 0; i < 5; ++i) im.Fill(Rect(0, y + 4 - i, 49, y + 5 - i), Solid(Band(i, active)));
  // the corners carry the side bands down to the outer row
  for (int i = 1; i < 4; ++i)
    for (int row = 0; row < 4 - i + 1 && row < 4; ++row) {
      // Column i keeps its side band only above row 4 - i, where the bottom border already has the
      // same band. So band 1 fills rows 0 to 2, band 2 rows 0 and 1, band 3 row 0, and the bands
      // turn the corner in steps.
      if (4 - row <= i) continue;
      im.At(i, y + row) = Band(i, active);
      im.At(48 - i, y + row) = Band(i, active);
    }
  for (int row = 0; row < 5; ++row) {
    // The outermost band takes the end columns over the full height, replacing the horizontal
    // bands there.
    im.At(0, y + row) = Band(0, active);
    im.At(48, y + row) = Band(0, active);
  }
}

// kind 0 caption button (blue), 1 close (red); state 0..3; active
void CaptionButton(Image& im, int y, bool close, State s, bool active) {
  Rgba top = close ? C(236, 128, 96) : C(88, 152, 255), bottom = close ? C(200, 62, 32) : C(24, 90, 230);
  if (s == Hot) top = close ? C(250, 162, 130) : C(130, 182, 255), bottom = close ? C(222, 86, 52) : C(50, 120, 245);
  if (s == Pressed) top = close ? C(170, 44, 20) : C(16, 64, 196), bottom = close ? C(212, 96, 64) : C(60, 124, 240);
  double alpha = 1;
  // Inactive buttons keep their state colours but are blended with a pale blue. This must come
  // before the alpha is set below, which then holds for both stops whatever the blend gave.
  if (!active) top = Mix(top, C(170, 190, 235), 0.55), bottom = Mix(bottom, C(150, 172, 228), 0.55);
  if (s == Disabled) alpha = 0.55;
  top.a = bottom.a = alpha;
  im.Fill(RoundRect(0.5, y + 0.5, 20.5, y + 20.5, 3), VGradient(y, y + 21, {{0, top}, {1, bottom}}));
  // The rim fades with the body: a disabled button on an active window gets 0.95 * 0.55 = 0.5225.
  Rgba rim = C(255, 255, 255, (active ? 0.95 : 0.7) * alpha);
  im.Fill(RoundRing(0.5, y + 0.5, 20.5, y + 20.5, 3, 1.1), Solid(rim));
}

// glyph 0 close, 1 help, 2 maximize, 3 minimize, 4 restore
void Glyph(Image& im, int y, int glyph, State s, bool active) {
  Rgba c = C(255, 255, 255, s == Disabled ? 0.45 : active ? 1.0 : 0.85);
  // Replaces the whole colour, alpha included, so a pressed glyph is opaque even on an inactive
  // window.
  if (s == Pressed) c = C(235, 240, 255);
  const double t = y;
  switch (glyph) {
    // The strokes are joined into one shape and filled once. Two fills would composite a
    // translucent colour twice where they cross and leave a brighter spot.
    case 0: im.Fill(Union(Stroke({{3, t + 3}, {10, t + 10}}, 2.1), Stroke({{10, t + 3}, {3, t + 10}}, 2.1)), Solid(c)); break;
    case 1:
      im.Fill(Union(Stroke({{4, t + 4.5}, {4.8, t + 2.6}, {6.5, t + 2}, {8.3, t + 2.6}, {9, t + 4.2}, {8.2, t + 5.8},
                            {6.5, t + 7}, {6.5, t + 8.3}},
                           1.9),
                    Circle(6.5, t + 10.8, 1.15)),
              Solid(c));
      break;
    // The hole starts two rows below the top but one pixel in from the other sides, which gives
    // the window its thicker title bar.
    case 2: im.Fill(Minus(Rect(2, t + 2, 11, t + 11), Rect(3, t + 4, 10, t + 10)), Solid(c)); break;
    // The height of 2.5 fills rows 8 and 9 and covers row 10 by half.
    case 3: im.Fill(Rect(3, t + 8, 8, t + 10.5), Solid(c)); break;
    case 4:
      // The back window leaves out the whole area of the front one, not just its frame, so nothing
      // shows through the front window and no translucent pixels are composited twice.
      im.Fill(Minus(Rect(4, t + 1.5, 11.5, t + 8.5), Union(Rect(5, t + 3.5, 10.5, t + 7.5), Rect(2, t + 5, 8.5, t + 12))),
              Solid(c));
      im.Fill(Minus(Rect(2, t + 5, 8.5, t + 12), Rect(3, t + 7, 7.5, t + 11)), Solid(c));
      break;
  }
}

// ---- the table ----

Image Column(int w, int cellH, int cells, const std::function<void(Image&, int cell, int y)>& draw) {
  // The image starts fully transparent, and cell i begins at row i * cellH. Nothing clips a draw
  // function to its cell, so each has to stay within its own cellH rows.
  Image im(w, cellH * cells);
  for (int i = 0; i < cells; ++i) draw(im, i, i * cellH);
  return im;
}

// The position in this list becomes the number in the generated kSkin names and the order of the
// resource table.
std::vector<Skin> AllSkins() {
  std::vector<Skin> v;
  v.push_back({"XPPUSHBUTTON", Column(20, 23, 5, [](Image& im, int i, int y) { PushButton(im, y, i); })});
  // Three check values by four states: cell 6 gives check 6 / 4 = 1 and state 6 % 4 = 2, checked
  // and pressed.
  v.push_back({"XPCHECKBOX", Column(13, 13, 12, [](Image& im, int i, int y) { CheckBox(im, y, i / 4, State(i % 4)); })});
  v.push_back({"XPRADIOBUTTON",
               Column(13, 13, 8, [](Image& im, int i, int y) { RadioButton(im, y, i >= 4, State(i % 4)); })});
  const char* dirs[4] = {"UP", "DOWN", "LEFT", "RIGHT"};
  for (int d = 0; d < 4; ++d)
    v.push_back({std::string("XPSPINBTN") + dirs[d],
                 Column(15, 16, 4, [](Image& im, int i, int y) { SpinButton(im, y, 15, 16, State(i)); })});
  for (int d = 0; d < 4; ++d) {
    // Up and down arrows are wider than high, left and right ones the other way round.
    int w = d < 2 ? 7 : 6, h = d < 2 ? 6 : 7;
    v.push_back({std::string("XPSPINGLYPH") + dirs[d],
                 Column(w, h, 4, [=](Image& im, int i, int y) { Arrow(im, y, w, h, d, State(i)); })});
  }
  v.push_back({"XPSPEEDBTN", Column(20, 23, 6, [](Image& im, int i, int y) { SpeedButton(im, y, 20, i); })});
  v.push_back({"XPSPEEDSPLIT", Column(24, 23, 6, [](Image& im, int i, int y) {
                 SpeedButton(im, y, 24, i);
                 Arrow(im, y + 9, 7, 4, 1, i == 3 ? Disabled : Normal);
               })});
  v.push_back({"XPSPEEDDROPDOWN", Column(11, 23, 6, [](Image& im, int i, int y) {
                 SpeedButton(im, y, 11, i);
                 Arrow(im, y + 9, 7, 4, 1, i == 3 ? Disabled : Normal);
               })});
  v.push_back({"STDSCROLLPATTERN", Column(8, 8, 1, [](Image& im, int, int) {
                 for (int y = 0; y < 8; ++y)
                   for (int x = 0; x < 8; ++x) im.At(x, y) = (x + y) % 2 ? C(192, 192, 192) : C(255, 255, 255);
               })});
  v.push_back({"TABPANEEDGE", Column(48, 48, 1, [](Image& im, int, int) { Pane(im); })});
  const char* tabs[4] = {"TABITEMTOP", "TABITEMTOPBOTH", "TABITEMTOPLEFT", "TABITEMTOPRIGHT"};
  // Read by column with the names above: TABITEMTOP has no free side, then both, left only and
  // right only.
  const bool lefts[4] = {false, true, true, false}, rights[4] = {false, true, false, true};
  for (int t = 0; t < 4; ++t)
    v.push_back({tabs[t], Column(18, 18, 5, [=](Image& im, int i, int y) { TabItem(im, y, i, lefts[t], rights[t]); })});
  v.push_back({"FRAMECAPTION", Column(66, 29, 2, [](Image& im, int i, int y) { Caption(im, y, i == 0); })});
  v.push_back({"FRAMELEFT", Column(5, 31, 2, [](Image& im, int i, int y) { SideBorder(im, y, i == 0, true); })});
  v.push_back({"FRAMERIGHT", Column(5, 31, 2, [](Image& im, int i, int y) { SideBorder(im, y, i == 0, false); })});
  v.push_back({"FRAMEBOTTOM", Column(49, 5, 2, [](Image& im, int i, int y) { BottomBorder(im, y, i == 0); })});
  // The first four cells are the active window's states and the last four the inactive one's, so
  // cell 6 is pressed and inactive. The close button and the glyphs use the same layout.
  v.push_back({"CAPTIONBUTTON",
               Column(21, 21, 8, [](Image& im, int i, int y) { CaptionButton(im, y, false, State(i % 4), i < 4); })});
  v.push_back({"CLOSEBUTTON",
               Column(21, 21, 8, [](Image& im, int i, int y) { CaptionButton(im, y, true, State(i % 4), i < 4); })});
  const char* glyphs[5] = {"CLOSEBUTTONGLYPH", "HELPBUTTONGLYPH", "MAXBUTTONGLYPH", "MINBUTTONGLYPH",
                           "RESTOREBUTTONGLYPH"};
  for (int g = 0; g < 5; ++g)
    v.push_back({glyphs[g], Column(13, 13, 8, [=](Image& im, int i, int y) { Glyph(im, y, g, State(i % 4), i < 4); })});
  // The same two colours as the pane body, spread over 600 rows.
  v.push_back({"TABBACKGROUND", Column(10, 600, 1, [](Image& im, int, int) {
                 im.Fill(Rect(0, 0, 10, 600), VGradient(0, 600, {{0, C(252, 252, 254)}, {1, C(244, 243, 238)}}));
               })});
  (void)CaptionTop;
  return v;
}

// Returns an empty vector on failure. A successful zlib stream is never empty, even for empty
// input, so the caller can test for empty.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& raw) {
  // The worst-case size is reserved first; compress2 then overwrites size with the number of bytes
  // used, and the buffer is cut down to that.
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
  out.resize(size);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: skingen OUT.cpp [PNG-FOLDER]\n");
    return 2;
  }
  // Everything is drawn and compressed in memory and the C++ source is written last, so an earlier
  // failure leaves an existing OUT.cpp as it was.
  std::vector<Skin> skins = AllSkins();
  std::string src =
      "// Generated by tools/skingen from its drawing code: the skin images in the alpha image format.\n"
      "#include \"xp_skins.h\"\n\nnamespace ctl {\n\nnamespace {\n";
  for (size_t i = 0; i < skins.size(); ++i) {
    std::vector<uint8_t> z = Compress(skins[i].image.AlphaFormat());
    if (z.empty()) {
      std::fprintf(stderr, "skingen: cannot compress %s\n", skins[i].name.c_str());
      return 1;
    }
    src += "const unsigned char kSkin" + std::to_string(i) + "[] = {";
    // A line break goes before bytes 0, 24, 48 and so on; the trailing comma is legal in an
    // initialiser.
    for (size_t k = 0; k < z.size(); ++k) src += (k % 24 ? "" : "\n    ") + std::to_string(z[k]) + ",";
    src += "\n};\n";
    if (argc > 2) {
      std::string png = std::string(argv[2]) + "/" + skins[i].name + ".png";
      if (!skins[i].image.SavePNG(png, 4)) {
        std::fprintf(stderr, "skingen: cannot write %s\n", png.c_str());
        return 1;
      }
    }
  }
  if (argc > 2) {
    // one sheet of every image over the dialog face, to look at them together
    int w = 0, h = 0;
    // Each image takes its width plus a gap of 3. Heights are capped at 170, which crops only the
    // 600-row TABBACKGROUND.
    for (const Skin& k : skins) w += k.image.Width() + 3, h = std::max(h, std::min(k.image.Height(), 170));
    Image sheet(w, h);
    sheet.Fill(Rect(0, 0, w, h), Solid(kFace));
    int x = 0;
    for (const Skin& k : skins) {
      const Image& im = k.image;
      for (int yy = 0; yy < std::min(im.Height(), h); ++yy)
        for (int xx = 0; xx < im.Width(); ++xx) {
          Rgba p = im.At(xx, yy);
          // Filling one pixel at a time composites it over the dialog face. Put would replace the
          // pixels and lose the background under translucent ones.
          sheet.Fill(Rect(x + xx, yy, x + xx + 1, yy + 1), Solid(p));
        }
      x += im.Width() + 3;
    }
    if (!sheet.SavePNG(std::string(argv[2]) + "/skins.png", 4)) {
      std::fprintf(stderr, "skingen: cannot write the sheet\n");
      return 1;
    }
  }
  src += "}  // namespace\n\nconst TSkinResource kSkinResources[] = {\n";
  // The numbering must match the loop that wrote the arrays. sizeof works here because the table
  // stands in the same source as the complete arrays.
  for (size_t i = 0; i < skins.size(); ++i)
    src += "    {\"" + skins[i].name + "\", kSkin" + std::to_string(i) + ", sizeof kSkin" + std::to_string(i) + "},\n";
  src += "};\nconst int kSkinResourceCount = " + std::to_string(skins.size()) + ";\n\n}  // namespace ctl\n";
  // Written under a temporary name first, so a failed write does not leave a truncated OUT.cpp.
  std::string tmp = std::string(argv[1]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary);
    out << src;
    // The stream keeps its error state, so this one test also catches a failed open or an earlier
    // failed write.
    if (!out.flush()) {
      std::fprintf(stderr, "skingen: cannot write %s\n", argv[1]);
      return 1;
    }
  }
  // The inner block has ended by now, so the stream is closed before the file is renamed.
  if (std::rename(tmp.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "skingen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
