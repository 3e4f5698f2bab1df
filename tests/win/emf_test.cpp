// Enhanced metafiles: the recording DC's records, the checks on bytes read in, enumeration, files
// and the clipboard's ownership of metafile handles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "gdi_test_util.h"
#include "win/emf.h"
#include "win/gdi.h"
#include "win/kernel32.h"
#include "win/user32.h"

namespace {

using namespace win;
namespace fs = std::filesystem;

// Records drawing calls into enhanced metafiles and checks what comes out: the records and their
// fields, the bounds, the object indices, the raw bytes and the pixels after playing. A typical
// test opens a recording DC, draws, and closes the DC to get a metafile handle, which it must
// delete unless the clipboard has taken it over. Enumeration copies the records into the type
// below, so they can be examined after the walk has ended, while byte-level tests fetch the whole
// metafile as one block. The last tests feed metafiles from folders through loading, walking,
// playing and recording again.
struct Rec {
  DWORD type;
  std::vector<uint8_t> bytes;
  // Copies the smaller of the two sizes: a record longer than T loses its variable tail, and for a
  // shorter one the remaining fields keep their initial values. Copying also avoids reading T from
  // a byte buffer that may not be aligned for it.
  template <class T>
  T As() const {
    T t{};
    std::memcpy(static_cast<void*>(&t), bytes.data(), std::min(sizeof(T), bytes.size()));
    return t;
  }
};

// Walks the metafile without a DC or a rectangle, so nothing is drawn. The vector's address
// travels through the callback's data argument, and the callback returns 1 to keep the walk going.
std::vector<Rec> Records(HENHMETAFILE h) {
  std::vector<Rec> out;
  EnumEnhMetaFile(
      nullptr, h,
      [](HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM p) {
        auto* v = reinterpret_cast<std::vector<Rec>*>(p);
        const auto* b = reinterpret_cast<const uint8_t*>(r);
        v->push_back({r->iType, std::vector<uint8_t>(b, b + r->nSize)});
        return 1;
      },
      &out, nullptr);
  return out;
}

std::vector<DWORD> Types(const std::vector<Rec>& recs) {
  std::vector<DWORD> t;
  for (auto& r : recs) t.push_back(r.type);
  return t;
}

// The first call has no buffer and returns the size needed, the second fills a buffer of that
// size. A handle that reports 0 bytes gives an empty vector.
std::vector<uint8_t> Bits(HENHMETAFILE h) {
  std::vector<uint8_t> b(GetEnhMetaFileBits(h, 0, nullptr));
  EXPECT_EQ(GetEnhMetaFileBits(h, UINT(b.size()), b.data()), b.size());
  return b;
}

TEST(Emf, RecordingDCWritesTheCallsAsRecords) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, u"Test\0Picture\0");
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetObjectType(dc), OBJ_ENHMETADC);
  // The width does not fit in 16 bits, so the check on the pen record shows that it is kept in
  // full.
  HPEN pen = CreatePen(PS_SOLID, 300000, RGB(1, 2, 3));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  MoveToEx(dc, 10, 20, nullptr);
  LineTo(dc, 30, 40);
  // These points fit in 16 bits and are expected in the compact polyline record; the polygon's
  // second point does not fit, so its record has to be the 32-bit one.
  POINT small[3] = {{0, 0}, {100, 0}, {100, 100}};
  Polyline(dc, small, 3);
  POINT big[2] = {{0, 0}, {5000000, -7000000}};
  Polygon(dc, big, 2);
  Rectangle(dc, 1, 2, 3, 4);
  Ellipse(dc, 0, 0, 1000000, -1000000);
  RoundRect(dc, 0, 10, 20, 0, 4, 2);
  Arc(dc, 0, 0, 10, 10, 10, 5, 5, 0);
  Pie(dc, 0, 0, 10, 10, 10, 5, 5, 0);
  // The clip and mapping changes up to RestoreDC are recorded as well, but they no longer apply to
  // the text drawn afterwards.
  SaveDC(dc);
  IntersectClipRect(dc, 0, 0, 50, 50);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 50, -50, nullptr);
  RestoreDC(dc, -1);
  LOGFONTW lf;
  lf.lfHeight = 1000000;
  lf.lfOrientation = lf.lfEscapement = 900;
  std::u16string face = u"Arial";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
  ExtTextOutW(dc, 7, 8, 0, nullptr, u"Ab\u03a9", 3, nullptr);
  SelectObject(dc, pen);  // again: no second pen record
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  HENHMETAFILE h = CloseEnhMetaFile(dc);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetObjectType(dc), 0u);  // the DC is gone
  // The pen and the font are deleted after the recording has closed, which is why the expected
  // list holds no delete records.
  DeleteObject(pen);
  DeleteObject(font);

  const auto recs = Records(h);
  // The checks below address records by their position in this list, so a call added to the
  // drawing above shifts the indices after it.
  const std::vector<DWORD> expected = {
      EMR_HEADER,   EMR_CREATEPEN, EMR_SELECTOBJECT, EMR_SELECTOBJECT, EMR_MOVETOEX,   EMR_LINETO,
      EMR_POLYLINE16, EMR_POLYGON, EMR_RECTANGLE,  EMR_ELLIPSE,      EMR_ROUNDRECT,  EMR_ARC,
      EMR_PIE,      EMR_SAVEDC,    EMR_INTERSECTCLIPRECT, EMR_SETMAPMODE, EMR_SETWINDOWEXTEX, EMR_RESTOREDC,
      EMR_EXTCREATEFONTINDIRECTW, EMR_SELECTOBJECT, EMR_SETTEXTALIGN, EMR_EXTTEXTOUTW, EMR_SELECTOBJECT,
      EMR_SELECTOBJECT, EMR_SELECTOBJECT, EMR_EOF};
  EXPECT_EQ(Types(recs), expected);
  // Stops the test on a wrong count, because the code below indexes up to record 22 without
  // further checks.
  ASSERT_EQ(recs.size(), expected.size());

  const auto penRec = recs[1].As<EMRCREATEPEN>();
  EXPECT_EQ(penRec.ihPen, 1u);
  EXPECT_EQ(penRec.lopn.lopnWidth.x, 300000);
  EXPECT_EQ(penRec.lopn.lopnColor, RGB(1, 2, 3));
  EXPECT_EQ(recs[2].As<EMRSELECTOBJECT>().ihObject, 1u);
  // A stock object is named by its stock number with a flag bit set. It takes no place in the
  // handle table and needs no create record.
  EXPECT_EQ(recs[3].As<EMRSELECTOBJECT>().ihObject, ENHMETA_STOCK_OBJECT | NULL_BRUSH);
  EXPECT_EQ(recs[5].As<EMRLINETO>().ptl.x, 30);
  const auto poly16 = recs[6].As<EMRPOLYLINE16>();
  EXPECT_EQ(poly16.cpts, 3u);
  // The fixed part is 8 bytes of type and size, 16 of bounds and 4 of count, 28 in all; three
  // points of two 16-bit values add 12, giving 40.
  EXPECT_EQ(poly16.emr.nSize, 28u + 3 * 4);
  const auto poly32 = recs[7];
  EXPECT_EQ(poly32.As<EMRPOLYLINE>().cptl, 2u);
  POINTL second;
  // Skips the 28 fixed bytes and the first point, which takes 8 bytes in the 32-bit form.
  std::memcpy(&second, poly32.bytes.data() + 28 + 8, 8);
  EXPECT_EQ(second.x, 5000000);
  EXPECT_EQ(second.y, -7000000);
  // The ellipse was drawn with its bottom above its top, and the record keeps the corners as
  // passed instead of sorting them.
  EXPECT_EQ(recs[9].As<EMRELLIPSE>().rclBox.bottom, -1000000);
  EXPECT_EQ(recs[10].As<EMRROUNDRECT>().szlCorner.cx, 4);
  EXPECT_EQ(recs[11].As<EMRARC>().ptlEnd.x, 5);
  EXPECT_EQ(recs[16].As<EMRSETWINDOWEXTEX>().szlExtent.cy, -50);
  const auto fontRec = recs[18].As<EMREXTCREATEFONTINDIRECTW>();
  EXPECT_EQ(fontRec.ihFont, 2u);
  EXPECT_EQ(fontRec.elfw.elfLogFont.lfHeight, 1000000);
  EXPECT_EQ(fontRec.elfw.elfLogFont.lfOrientation, 900);
  EXPECT_EQ(std::u16string(fontRec.elfw.elfLogFont.lfFaceName), u"Arial");
  const auto& text = recs[21];
  const auto t = text.As<EMREXTTEXTOUTW>();
  EXPECT_EQ(t.emrtext.ptlReference.x, 7);
  ASSERT_EQ(t.emrtext.nChars, 3u);
  // Three UTF-16 units take 6 bytes and three advances of 4 bytes take 12. Both ranges must end
  // inside the record before anything is copied from it.
  ASSERT_LE(t.emrtext.offString + 6, text.bytes.size());
  ASSERT_LE(t.emrtext.offDx + 12, text.bytes.size());
  char16_t chars[3];
  std::memcpy(chars, text.bytes.data() + t.emrtext.offString, 6);
  EXPECT_EQ(std::u16string(chars, 3), u"Ab\u03a9");
  INT dx[3];
  std::memcpy(dx, text.bytes.data() + t.emrtext.offDx, 12);
  // The call passed no spacing array, so the advances in the record were filled in by the
  // recorder.
  EXPECT_GT(dx[0], 0);
  EXPECT_EQ(recs[22].As<EMRSELECTOBJECT>().ihObject, 1u);

  ENHMETAHEADER header;
  ASSERT_EQ(GetEnhMetaFileHeader(h, sizeof header, &header), sizeof header);
  EXPECT_EQ(header.dSignature, ENHMETA_SIGNATURE);
  // The count includes the header and the end record.
  EXPECT_EQ(header.nRecords, expected.size());
  EXPECT_EQ(header.nBytes, Bits(h).size());
  // Entry 0 is reserved for the metafile itself, the pen has 1 and the font 2, so the table has 3
  // entries.
  EXPECT_EQ(header.nHandles, 3);
  // Both extremes come from the polygon's second point, which reaches further than the ellipse's
  // 1000000 and -1000000.
  EXPECT_EQ(header.rclBounds.right, 5000000);
  EXPECT_EQ(header.rclBounds.top, -7000000);
  char16_t desc[16] = {};
  // The length counts the terminators: "Test" and its zero are 5, "Picture" and its zero are 8,
  // and the closing zero makes 14. The second string therefore starts at offset 5.
  EXPECT_EQ(GetEnhMetaFileDescriptionW(h, 16, desc), 14u);
  EXPECT_EQ(std::u16string(desc), u"Test");
  EXPECT_EQ(std::u16string(desc + 5), u"Picture");
  DeleteEnhMetaFile(h);
}

TEST(Emf, APolylinesBoundsAreItsDevicePointsUnderEveryMapping) {
  struct Mapping {
    const char* name;
    void (*set)(HDC);
  };
  // Without a capture, the lambdas convert to the plain function pointer in Mapping.
  const Mapping mappings[] = {
      {"identity", [](HDC) {}},
      {"origin only", [](HDC dc) { SetViewportOrgEx(dc, 7, -3, nullptr); }},
      {"scaled, y flipped",
       [](HDC dc) {
         // The mode has to be set first, because the extents are ignored in text mode. Point (7,
         // 7) then becomes (7 - 5) * 2 / 3 = 1.33 and (7 - 5) * 5 / -7 = -1.43 before rounding.
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowOrgEx(dc, 5, 5, nullptr);
         SetWindowExtEx(dc, 3, -7, nullptr);
         SetViewportExtEx(dc, 2, 5, nullptr);
       }},
      {"turned",
       [](HDC dc) {
         // SetWorldTransform fails unless the DC is in advanced mode. The matrix is a pure turn,
         // as 0.6 * 0.6 + 0.8 * 0.8 = 1, followed by a shift of fractional pixels.
         SetGraphicsMode(dc, GM_ADVANCED);
         const XFORM x{0.6f, 0.8f, -0.8f, 0.6f, 10.5f, -4.25f};
         SetWorldTransform(dc, &x);
       }},
      {"far out", [](HDC dc) { SetViewportOrgEx(dc, 2000000000, 0, nullptr); }},
  };
  // The last point is (1048576, -524288), beyond 16 bits, so the call gives the 32-bit record that
  // the loop below looks for. With the farthest origin x reaches 2001048576, which still fits in a
  // LONG.
  const POINT pts[4] = {{-1000, 20}, {333, -45}, {7, 7}, {1 << 20, -(1 << 19)}};
  for (const Mapping& m : mappings) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    m.set(dc);
    Polyline(dc, pts, 4);
    POINT dev[4];
    std::copy(pts, pts + 4, dev);
    // The DC itself converts the points, so this has to happen before CloseEnhMetaFile ends it.
    ASSERT_TRUE(LPtoDP(dc, dev, 4));
    HENHMETAFILE h = CloseEnhMetaFile(dc);
    // Starts from the first point and not from zeros, which would pull the origin into the box.
    RECTL want{dev[0].x, dev[0].y, dev[0].x, dev[0].y};
    for (const POINT& p : dev) {
      want.left = std::min(want.left, p.x), want.top = std::min(want.top, p.y);
      want.right = std::max(want.right, p.x), want.bottom = std::max(want.bottom, p.y);
    }
    bool seen = false;
    for (const Rec& r : Records(h))
      if (r.type == EMR_POLYLINE) {
        const RECTL got = r.As<EMRPOLYLINE>().rclBounds;
        EXPECT_EQ(got.left, want.left) << m.name;
        EXPECT_EQ(got.top, want.top) << m.name;
        EXPECT_EQ(got.right, want.right) << m.name;
        EXPECT_EQ(got.bottom, want.bottom) << m.name;
        seen = true;
      }
    // Without this, a metafile lacking the expected record would pass, since the comparisons
    // inside the loop would not run.
    EXPECT_TRUE(seen) << m.name;
    ENHMETAHEADER header;
    GetEnhMetaFileHeader(h, sizeof header, &header);
    // One call drew, so the header's bounds are the same box as that record's.
    EXPECT_EQ(header.rclBounds.left, want.left) << m.name;
    EXPECT_EQ(header.rclBounds.bottom, want.bottom) << m.name;
    DeleteEnhMetaFile(h);
  }
}

TEST(Emf, AReusedHandleGetsTheIndexOfTheObjectItReplaced) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  // Pens made and deleted one after another may come back at the same address.
  for (int width = 1; width <= 20; ++width) {
    HPEN pen = CreatePen(PS_SOLID, width, 0);
    HGDIOBJ old = SelectObject(dc, pen);
    LineTo(dc, width, width);
    // The pen has to leave the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  HENHMETAFILE h = CloseEnhMetaFile(dc);
  // Follows the handle table as a reader would: a create record fills an index, which must be
  // free, and a delete record empties one, which must be in use.
  std::map<DWORD, int> live;  // index -> width of the pen it names
  for (const Rec& r : Records(h)) {
    if (r.type == EMR_CREATEPEN) {
      const auto p = r.As<EMRCREATEPEN>();
      EXPECT_EQ(live.count(p.ihPen), 0u) << "index " << p.ihPen << " made twice without a delete";
      live[p.ihPen] = p.lopn.lopnWidth.x;
    } else if (r.type == EMR_DELETEOBJECT) {
      // Delete and select records have the same layout, a single object index, so the select type
      // serves for both.
      EXPECT_EQ(live.erase(r.As<EMRSELECTOBJECT>().ihObject), 1u);
    }
  }
  // the table holds what was alive at once, not every pen ever made
  ENHMETAHEADER header;
  GetEnhMetaFileHeader(h, sizeof header, &header);
  // The extra one is the reserved entry 0. The comparison uses the pens still live at the end, so
  // it holds only while that number is also the highest reached during the recording.
  EXPECT_EQ(size_t(header.nHandles), live.size() + 1);
  DeleteEnhMetaFile(h);
}

// Every pen selected is recorded as made, even one of the same content that comes back at the
// address of a pen deleted earlier: a reader that follows the last pen made sees each one's width.
TEST(Emf, APenAtAnEarlierPensAddressIsRecordedAgain) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  std::vector<int> drawnWith;
  auto draw = [&](HPEN pen, int width) {
    SelectObject(dc, pen);
    LineTo(dc, width, width);
    // Takes the pen out of the DC so that it can be deleted at the end of the round.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    drawnWith.push_back(width);
  };
  for (int round = 0; round < 8; ++round) {
    HPEN thin = CreatePen(PS_SOLID, 1, 0);
    draw(thin, 1);
    HPEN wide = CreatePen(PS_SOLID, 5, 0);
    draw(wide, 5);
    // freed in this order the next pen of width 1 usually lands where the first one was
    DeleteObject(wide);
    DeleteObject(thin);
  }
  HENHMETAFILE h = CloseEnhMetaFile(dc);
  std::vector<int> madeBeforeEachLine;
  int last = -1;
  for (const Rec& r : Records(h)) {
    // If the second round's thin pen were mistaken for the first one and not recorded, the last
    // pen made would still be the wide one. The list would then read 1, 5, 5 where 1, 5, 1 was
    // drawn.
    if (r.type == EMR_CREATEPEN) last = r.As<EMRCREATEPEN>().lopn.lopnWidth.x;
    if (r.type == EMR_LINETO) madeBeforeEachLine.push_back(last);
  }
  EXPECT_EQ(madeBeforeEachLine, drawnWith);
  DeleteEnhMetaFile(h);
}

TEST(Emf, BitsRoundTripAndCopies) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  Rectangle(dc, 0, 0, 10, 10);
  HENHMETAFILE h = CloseEnhMetaFile(dc);
  const auto bytes = Bits(h);
  HENHMETAFILE again = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Bits(again), bytes);
  // Without a file name the copy stays in memory.
  HENHMETAFILE copy = CopyEnhMetaFileA(h, nullptr);
  EXPECT_EQ(Bits(copy), bytes);
  EXPECT_TRUE(DeleteEnhMetaFile(h));
  // The handle went dead with the first delete: deleting it again fails and its size reads as 0.
  EXPECT_FALSE(DeleteEnhMetaFile(h));
  EXPECT_EQ(GetEnhMetaFileBits(h, 0, nullptr), 0u);
  EXPECT_EQ(Bits(copy), bytes);  // copies live on their own
  // One byte too few gives 0 as the result, not the number of bytes that would have fitted.
  std::vector<uint8_t> tooSmall(bytes.size() - 1);
  EXPECT_EQ(GetEnhMetaFileBits(copy, UINT(tooSmall.size()), tooSmall.data()), 0u);

  // The process id in the name keeps test processes running at the same time from sharing the
  // file.
  const fs::path file = fs::temp_directory_path() / ("cb_emf_" + std::to_string(::getpid()) + ".emf");
  HENHMETAFILE onDisk = CopyEnhMetaFileA(copy, file.string().c_str());
  ASSERT_NE(onDisk, nullptr);
  HENHMETAFILE read = GetEnhMetaFileA(file.string().c_str());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Bits(read), bytes);
  fs::remove(file);
  for (HENHMETAFILE m : {again, copy, onDisk, read}) DeleteEnhMetaFile(m);
}

TEST(Emf, DamagedBytesAreRefused) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 5, 5);
  HENHMETAFILE h = CloseEnhMetaFile(dc);
  const auto good = Bits(h);
  DeleteEnhMetaFile(h);
  // This offset relies on the metafile having no description, which would be stored in the header
  // record and make it longer.
  const size_t second = sizeof(ENHMETAHEADER);  // the record after the header
  // Returns a copy of the good bytes with one 32-bit value replaced. In the header, offset 0 is
  // the type, 4 the record size, 40 the signature and 48 the stated total size; 4 bytes into a
  // later record is its size.
  auto with = [&](size_t at, DWORD value) {
    auto b = good;
    std::memcpy(b.data() + at, &value, 4);
    return b;
  };
  // Each case breaks one thing and leaves the rest intact. The size 0x7FFFFFF0, for example, is a
  // multiple of 4 and larger than a record header, so it can be refused only for running past the
  // end.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 60)},
      {"not a header first", with(0, EMR_EOF)},
      {"no signature", with(40, 0x12345678)},
      {"header size past the data", with(4, DWORD(good.size() + 4))},
      {"stated size past the data", with(48, DWORD(good.size() + 100))},
      {"record size not a multiple of 4", with(second + 4, 18)},
      {"record smaller than its header", with(second + 4, 4)},
      {"record past the end", with(second + 4, 0x7FFFFFF0)},
      {"cut in a record", std::vector<uint8_t>(good.begin(), good.end() - 8)},
  };
  for (auto& c : cases) {
    auto b = c.bytes;
    // Picks out the last case by its length; the others are 0 or 60 bytes long, or as long as the
    // good metafile.
    if (c.bytes.size() == good.size() - 8) {
      // the stated size follows the cut, so only the records can tell
      const DWORD n = DWORD(b.size());
      std::memcpy(b.data() + 48, &n, 4);
    }
    // Clears the code left by the previous case, so the 13 below has to come from this call.
    SetLastError(0);
    EXPECT_EQ(SetEnhMetaFileBits(UINT(b.size()), b.data()), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), 13u) << c.what;
  }
  // bytes after the end record are not part of the metafile
  auto trailing = good;
  // The 64 extra bytes are offered but must not be kept: the metafile reads back at its original
  // length.
  trailing.resize(good.size() + 64, 0xEE);
  HENHMETAFILE t = SetEnhMetaFileBits(UINT(trailing.size()), trailing.data());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Bits(t), good);
  DeleteEnhMetaFile(t);
}

TEST(Emf, EnumerationStopsWhenAskedAndHandsOutTheHandleTable) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  for (int i = 0; i < 5; ++i) LineTo(dc, i, i);
  HENHMETAFILE h = CloseEnhMetaFile(dc);
  struct State {
    int seen = 0;
    HGDIOBJ first = nullptr;
  } s;
  // There are seven records, the header, five lines and the end. The callback returns 0 at the
  // third, which ends the walk and makes the function return FALSE.
  EXPECT_FALSE(EnumEnhMetaFile(
      nullptr, h,
      [](HDC, HANDLETABLE* table, const ENHMETARECORD*, int n, LPARAM p) {
        auto* st = reinterpret_cast<State*>(p);
        // Entry 0 of the table is the handle of the metafile being walked, as the comparison with
        // h below confirms.
        if (n > 0) st->first = table->objectHandle[0];
        return ++st->seen < 3 ? 1 : 0;
      },
      &s, nullptr));
  EXPECT_EQ(s.seen, 3);
  EXPECT_EQ(s.first, reinterpret_cast<HGDIOBJ>(h));
  EXPECT_FALSE(EnumEnhMetaFile(nullptr, nullptr, nullptr, nullptr, nullptr));
  DeleteEnhMetaFile(h);
}

TEST(Emf, TheClipboardOwnsItsMetafile) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  Rectangle(dc, 0, 0, 10, 10);
  HENHMETAFILE h = CloseEnhMetaFile(dc);
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Empties the clipboard first, so the format found below can only come from this test's
  // metafile.
  EmptyClipboard();
  // From here the handle belongs to the clipboard, so the test does not delete it.
  SetClipboardData(CF_ENHMETAFILE, h);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The clipboard hands back the same handle and not a copy, and it is still owned by the
  // clipboard.
  EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), h);
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(GetEnhMetaFileBits(h, 0, nullptr), 0u);  // freed with the clipboard's contents
}

TEST(Emf, PlayingMapsTheFrameOntoTheRectangle) {
  // A 100 x 100 pixel frame: a black square, a red line, a clipped section of its own mapping.
  HDC screen = GetDC(nullptr);
  // A metafile's frame is given in hundredths of a millimetre, so this is the size of one pixel in
  // that unit. A screen 320 mm and 1280 pixels wide would give 320 * 100 / 1280 = 25, and a frame
  // of 100 pixels 2500.
  const double mmX = GetDeviceCaps(screen, HORZSIZE) * 100.0 / GetDeviceCaps(screen, HORZRES);
  const double mmY = GetDeviceCaps(screen, VERTSIZE) * 100.0 / GetDeviceCaps(screen, VERTRES);
  ReleaseDC(nullptr, screen);
  const RECT frame{0, 0, LONG(std::lround(100 * mmX)), LONG(std::lround(100 * mmY))};
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  // Without a pen the right and bottom edges are left out, so 61 gives a square from 20 up to 60.
  Rectangle(dc, 20, 20, 61, 61);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  SelectObject(dc, red);
  MoveToEx(dc, 0, 90, nullptr);
  LineTo(dc, 100, 90);
  SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 10, 10, nullptr);
  SetViewportExtEx(dc, 100, 100, nullptr);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 8, 0, 11, 3);  // 80..100 x 0..20 once mapped
  // Brings back the pixel mapping; the boxes below would otherwise be recorded ten times as large.
  RestoreDC(dc, -1);
  const RECT blue{0, 0, 10, 10}, frameBox{60, 0, 70, 10};
  HBRUSH blueBrush = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &blue, blueBrush);
  // A system colour index plus one is passed in place of a brush handle, and the frame has to come
  // out in that system colour.
  FrameRect(dc, &frameBox, reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOWTEXT + 1)));
  HENHMETAFILE h = CloseEnhMetaFile(dc);
  // The pen and the brush are gone before the metafile is played, so the player has to make its
  // own from the records.
  DeleteObject(red);
  DeleteObject(blueBrush);

  gditest::Canvas c(200, 200);
  // The target is twice the frame, so coordinates double: the square from 20 to 60 covers 40 to
  // 120, with 45 and 115 inside it and 30 and 125 outside.
  const RECT target{0, 0, 200, 200};
  ASSERT_TRUE(PlayEnhMetaFile(c.dc, h, &target));
  EXPECT_EQ(c.At(30, 30), RGB(255, 255, 255));
  EXPECT_EQ(c.At(45, 45), RGB(0, 0, 0));
  EXPECT_EQ(c.At(115, 115), RGB(0, 0, 0));
  EXPECT_EQ(c.At(125, 125), RGB(255, 255, 255));
  EXPECT_GT(c.Count(RGB(255, 0, 0), 0, 178, 200, 183), 150);  // the line, twice as long
  // This is (90, 10) in the frame, inside the block drawn under the saved mapping; the next check
  // falls at (75, 10), just left of it.
  EXPECT_EQ(c.At(180, 20), RGB(0, 0, 0));                      // the mapped section
  EXPECT_EQ(c.At(150, 20), RGB(255, 255, 255));
  EXPECT_EQ(c.At(10, 10), RGB(0, 0, 255));                     // FillRect, as a pattern fill
  EXPECT_EQ(c.At(25, 25), RGB(255, 255, 255));
  EXPECT_EQ(c.At(121, 10), GetSysColor(COLOR_WINDOWTEXT));     // FrameRect's left edge
  EXPECT_EQ(c.At(130, 10), RGB(255, 255, 255));
  // The metafile leaves its own brush and pen selected when it ends, so finding the DC's original
  // ones here shows that the player restored them.
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  // the DC is as it was: text-mode mapping, its own objects
  EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_FALSE(PlayEnhMetaFile(c.dc, nullptr, &target));
  DeleteEnhMetaFile(h);
}

// Metafiles written by other programs walk to their end and play; the damaged ones are refused
// or walk and play with every record read inside the data.
// Metafiles the fuzzer found overflowing or hanging the player: each plays onto a bitmap and into a
// recording DC, and the recorded copy reads back.
TEST(Emf, FuzzFindingsPlayAndRecord) {
  const fs::path folder = fs::path(CB_SOURCE_DIR) / "tests" / "data" / "emf" / "fuzz";
  int played = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;  // the corpus below
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HENHMETAFILE h = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    // These files have to load, unlike those of the corpus test below, where a refusal is
    // accepted.
    ASSERT_NE(h, nullptr) << entry.path();
    gditest::Canvas c(64, 48);
    const RECT target{0, 0, 64, 48};
    EXPECT_TRUE(PlayEnhMetaFile(c.dc, h, &target)) << entry.path();
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(rec, nullptr);
    // Plays into a recording DC, so the player's calls pass through the recorder as well; the copy
    // has to close and hold some bytes.
    PlayEnhMetaFile(rec, h, &target);
    HENHMETAFILE copy = CloseEnhMetaFile(rec);
    ASSERT_NE(copy, nullptr) << entry.path();
    EXPECT_GT(GetEnhMetaFileBits(copy, 0, nullptr), 0u) << entry.path();
    DeleteEnhMetaFile(copy);
    DeleteEnhMetaFile(h);
    ++played;
  }
  // The exact number catches files that are absent, and has to change when a file is added to or
  // removed from the folder.
  EXPECT_EQ(played, 6);
}

// The fuzzer's kept corpus (any bytes): each is refused, or walks, plays and records.
TEST(Emf, FuzzCorpusPlaysOrIsRefused) {
  const fs::path folder = fs::path(CB_SOURCE_DIR) / "tests" / "data" / "emf" / "fuzz" / "corpus";
  int files = 0, played = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++files;
    HENHMETAFILE h = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    // The bytes may be anything, so a refusal is a valid outcome and is not counted as played.
    if (!h) continue;
    gditest::Canvas c(64, 48);
    const RECT target{0, 0, 64, 48};
    // The result is not checked: the call may fail on such input, but it has to return.
    PlayEnhMetaFile(c.dc, h, &target);
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(rec, nullptr);
    PlayEnhMetaFile(rec, h, &target);
    HENHMETAFILE copy = CloseEnhMetaFile(rec);
    ASSERT_NE(copy, nullptr) << entry.path();
    DeleteEnhMetaFile(copy);
    DeleteEnhMetaFile(h);
    ++played;
  }
  // Without these two checks the test would pass on an almost empty folder, or if the loader
  // refused every file.
  EXPECT_GT(files, 50);
  EXPECT_GT(played, 0);
}

TEST(Emf, CorpusMetafilesWalk) {
  const fs::path corpus = fs::path(CB_SOURCE_DIR) / ".." / "shared" / "corpus";
  // The corpus lies outside the source folder and may not be there, in which case the test is
  // skipped and does not fail.
  if (!fs::exists(corpus / "emf")) GTEST_SKIP() << "no corpus at " << corpus;
  int walked = 0, refused = 0;
  // the metafiles of other programs, and those that once hung or overflowed the player
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(corpus / "emf")) files.push_back(entry.path());
  if (fs::exists(corpus / "faults"))
    for (const auto& entry : fs::directory_iterator(corpus / "faults")) files.push_back(entry.path());
  for (const fs::path& file : files) {
    const fs::directory_entry entry(file);
    // The comparison is case-sensitive, so a file ending in ".EMF" is passed over.
    if (!entry.is_regular_file() || entry.path().extension() != ".emf") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HENHMETAFILE h = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    if (!h) {
      ++refused;
      continue;
    }
    size_t total = 0;
    for (const Rec& r : Records(h)) {
      // A record has at least its type and its size, 4 bytes each.
      ASSERT_GE(r.bytes.size(), 8u) << entry.path();
      total += r.bytes.size();
    }
    EXPECT_LE(total, bytes.size()) << entry.path();
    // The records follow one another without gaps, so their sizes add up to the size of the
    // metafile. The file itself may be longer, because bytes after the end record are dropped on
    // loading.
    EXPECT_EQ(total, GetEnhMetaFileBits(h, 0, nullptr)) << entry.path();
    // and play, with whatever their records claim
    gditest::Canvas c(64, 64);
    const RECT target{0, 0, 64, 64};
    EXPECT_TRUE(PlayEnhMetaFile(c.dc, h, &target)) << entry.path();
    DeleteEnhMetaFile(h);
    ++walked;
  }
  // Both outcomes have to occur: a loader that refused nearly everything, or accepted everything,
  // fails here.
  EXPECT_GT(walked, 150);
  EXPECT_GT(refused, 0);
}

}  // namespace
