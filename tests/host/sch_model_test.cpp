// The schematic server's objects: factory, containers, iterators, libraries, fonts, connectivity.
#include <gtest/gtest.h>

#include <cmath>

#include "host/client.h"
#include "host/record.h"
#include "host/sch_server.h"

using namespace host;
using win::ComPtr;

namespace {

// A failed creation is reported as a non-fatal failure that prints the kind, and the caller then
// gets a null pointer. A test that goes on to dereference the result in a loop over kinds should
// assert it first.
ComPtr<ISch_BasicContainer> Make(SchServer& s, int32_t kind) {
  ComPtr<ISch_BasicContainer> o;
  EXPECT_EQ(s.CreateSchObject(kind, 0, o.put()), win::S_OK) << kind;
  return o;
}

// Returns the kinds in the order the iterator visits them, so a test compares order and duplicates
// as well as contents. A negative depth or a zero filter means the setter is not called at all,
// which is how the tests reach the iterator's own defaults.
std::vector<int32_t> Walk(ISch_BasicContainer* container, int32_t depth, TObjectSet filter) {
  ComPtr<ISch_Iterator> it;
  EXPECT_EQ(container->CreateIterator(it.put()), win::S_OK);
  if (depth >= 0) it->SetIterationDepth(depth);
  if (filter) it->AddFilterObjectSet(filter);
  it->ApplyFilter();
  std::vector<int32_t> kinds;
  ComPtr<ISch_BasicContainer> o;
  // The loop ends on a null out pointer and ignores the result codes, so the iterator has to leave
  // o null once it runs out of objects. A stale pointer would keep the loop running.
  for (it->FirstObject(o.put()); o; it->NextObject(o.put())) {
    int32_t k = -1;
    o->GetObjectId(k);
    kinds.push_back(k);
  }
  // The iterator goes back to the container that made it, while the ComPtr still holds its own
  // reference until the function returns.
  container->DestroyIterator(it.get());
  return kinds;
}

// GoogleTest builds a new fixture for each test, so documents opened in one test are not open in
// the next. The call record and the injected failures are reached through free functions and are
// not part of this server.
class SchModel : public ::testing::Test {
 protected:
  SchServer server;
};

}  // namespace

// Several kinds share an interface: a wire answers as a polyline, a round rectangle as a rectangle
// and a pie as an arc. The kind read back must still be the one asked for, so the interface alone
// does not identify an object.
TEST_F(SchModel, FactoryMakesPlaceableKindsWithTheirInterfaces) {
  struct Case {
    int32_t kind;
    win::GUID iid;
  } cases[] = {{eRectangle, win::IID_of<ISch_Rectangle>},     {eArc, win::IID_of<ISch_Arc>},
               {eEllipticalArc, win::IID_of<ISch_EllipticalArc>}, {eEllipse, win::IID_of<ISch_Ellipse>},
               {ePolygon, win::IID_of<ISch_Polygon>},         {ePolyline, win::IID_of<ISch_Polyline>},
               {eLabel, win::IID_of<ISch_Label>},             {eSchComponent, win::IID_of<ISch_Component>},
               {eJunction, win::IID_of<ISch_Junction>},       {ePin, win::IID_of<ISch_Pin>},
               {eWire, win::IID_of<ISch_Polyline>},           {eRoundRectangle, win::IID_of<ISch_Rectangle>},
               {ePie, win::IID_of<ISch_Arc>},                 {eLine, win::IID_of<ISch_Line>}};
  for (const Case& c : cases) {
    auto o = Make(server, c.kind);
    ASSERT_TRUE(o) << c.kind;
    void* p = nullptr;
    EXPECT_EQ(o->QueryInterface(c.iid, &p), win::S_OK) << c.kind;
    // A successful QueryInterface adds a reference, which this Release gives back. The cast from
    // void* works because every COM interface begins with the IUnknown methods.
    if (p) static_cast<win::IUnknown*>(p)->Release();
    int32_t k = -1;
    o->GetObjectId(k);
    EXPECT_EQ(k, c.kind);
  }
  // A kind answers only its own interfaces.
  auto rect = Make(server, eRectangle);
  EXPECT_FALSE(rect.As<ISch_Polyline>());
  EXPECT_FALSE(rect.As<ISch_Document>());
  EXPECT_TRUE(rect.As<ISch_GraphicalObject>());
  // The relation does not run downwards: a plain arc must refuse the elliptical interface, because
  // it has no second radius to offer through it.
  EXPECT_FALSE(Make(server, eArc).As<ISch_EllipticalArc>());

  // Kinds that cannot be placed, and documents, are refused.
  for (int32_t kind : {0, 1, 6, 27, 30, 31, 40, 42, 45, 58, 60, 61, 63, 64, -1}) {
    // The pointer is new and null on each pass, so the check after the call shows that a refused
    // creation hands nothing out.
    ComPtr<ISch_BasicContainer> o;
    EXPECT_EQ(server.CreateSchObject(kind, 0, o.put()), win::E_INVALIDARG) << kind;
    EXPECT_FALSE(o);
  }
}

TEST_F(SchModel, IteratorsFilterByKindAndDepth) {
  SchPtr sheet = server.NewDocument(eSheet, "/tmp/a.SchDoc");
  // A sheet is reached through ISch_Lib too, and that pointer converts to the container base. It
  // is a raw pointer, so sheet must stay in scope while doc is used.
  ISch_BasicContainer* doc = sheet->As<ISch_Lib>();
  auto comp = Make(server, eSchComponent);  // holds a designator and a comment
  auto arc = Make(server, eArc);
  auto pin = Make(server, ePin);
  comp->AddSchObject(arc.get());
  comp->AddSchObject(pin.get());
  // The temporary made here drops its reference at the end of the statement, so the polyline lives
  // on only because the document holds one of its own.
  doc->AddSchObject(Make(server, ePolyline).get());
  doc->AddSchObject(comp.get());
  doc->AddSchObject(Make(server, eJunction).get());
  doc->AddSchObject(Make(server, ePolyline).get());

  // With neither depth nor filter set, the walk goes through all levels, each owner before its
  // children and siblings in the order they were added. The designator and parameter precede the
  // arc and pin because the component already had them when those were added.
  EXPECT_EQ(Walk(doc, -1, 0),
            (std::vector<int32_t>{ePolyline, eSchComponent, eDesignator, eParameter, eArc, ePin, eJunction, ePolyline}));
  EXPECT_EQ(Walk(doc, eIterateFirstLevel, 0), (std::vector<int32_t>{ePolyline, eSchComponent, eJunction, ePolyline}));
  EXPECT_EQ(Walk(doc, eIterateFirstLevel, MkSet(ePolyline)), (std::vector<int32_t>{ePolyline, ePolyline}));
  // The filter decides what is returned, not where the walk goes: the pin is found although its
  // component is not in the set.
  EXPECT_EQ(Walk(doc, eIterateAllLevels, MkSet(ePin) | MkSet(eJunction)), (std::vector<int32_t>{ePin, eJunction}));
  // The same pin is out of reach here, since it lies one level below the sheet.
  EXPECT_EQ(Walk(doc, eIterateFirstLevel, MkSet(ePin)), (std::vector<int32_t>{}));
  // A component's own children, less its designator and comment.
  TObjectSet placeable = 0;
  for (int k = 0; k < 64; ++k)
    if (IsPlaceableKind(k)) placeable |= MkSet(k);
  // Depth 0 counts from the container being walked, so this lists the component's direct children.
  // Masking out eParameter drops the comment because that is the kind the comment has.
  EXPECT_EQ(Walk(comp.get(), 0, placeable & ~MkSet(eDesignator) & ~MkSet(eParameter)),
            (std::vector<int32_t>{eArc, ePin}));

  // A destroyed iterator yields nothing.
  ComPtr<ISch_Iterator> it;
  doc->CreateIterator(it.put());
  // Destroying the iterator ends its walk but does not free it while the ComPtr holds a reference,
  // so the FirstObject call below still reaches a live object.
  EXPECT_EQ(doc->DestroyIterator(it.get()), win::S_OK);
  ComPtr<ISch_BasicContainer> o;
  it->FirstObject(o.put());
  EXPECT_FALSE(o);
}

TEST_F(SchModel, ObjectsChangeContainersAndCycleIsRefused) {
  SchPtr sheet = server.NewDocument(eSheet, "/tmp/b.SchDoc");
  ISch_BasicContainer* doc = sheet->As<ISch_Lib>();
  auto comp = Make(server, eSchComponent);
  auto rect = Make(server, eRectangle);
  doc->AddSchObject(rect.get());
  comp->AddSchObject(rect.get());  // moves out of the sheet
  // The sheet is empty at this point: the rectangle has left for the component, and the component
  // itself is added only on the next line. An object has one owner at a time.
  EXPECT_EQ(Walk(doc, eIterateFirstLevel, 0), (std::vector<int32_t>{}));
  doc->AddSchObject(comp.get());
  EXPECT_TRUE(sheet->more().changed);
  auto inner = Make(server, eSchComponent);
  comp->AddSchObject(inner.get());
  // The component already owns inner, so adding it here would close a loop that a walk or a move
  // over the children could never leave. The result code differs from the one for an object that
  // cannot hold children.
  EXPECT_EQ(inner->AddSchObject(comp.get()), win::E_INVALIDARG);  // its own owner
  EXPECT_EQ(rect->AddSchObject(Make(server, eArc).get()), win::E_FAIL);  // not a container
  ComPtr<ISch_BasicContainer> owner;
  rect->GetOwner(owner.put());
  // Both interface pointers are mapped back to their SchObject before comparing, because pointers
  // to different interfaces of one object need not be equal.
  EXPECT_EQ(SchObject::From(owner.get()), SchObject::From(comp.get()));
}

TEST_F(SchModel, GeometryMovesAndTurns) {
  auto comp = Make(server, eSchComponent);
  auto arc = Make(server, eEllipticalArc);
  auto a = arc.As<ISch_EllipticalArc>();
  a->SetLocation({10, 0});
  a->SetRadius(5);
  a->SetSecondaryRadius(2);
  a->SetStartAngle(0);
  a->SetEndAngle(90);
  auto poly = Make(server, ePolyline).As<ISch_Polyline>();
  poly->SetVerticesCount(2);
  poly->SetVertex(1, {0, 0});
  poly->SetVertex(2, {10, 0});
  // Vertices are numbered from 1, so with a count of 2 the valid indexes are 1 and 2, and 3 is
  // refused rather than growing the list.
  EXPECT_EQ(poly->SetVertex(3, {1, 1}), win::E_INVALIDARG);
  EXPECT_EQ(poly->SetVerticesCount(-1), win::E_INVALIDARG);
  comp->AddSchObject(arc.get());
  comp->AddSchObject(poly.get());
  auto g = comp.As<ISch_GraphicalObject>();
  // Only the component is moved and turned; the arc and polyline are checked afterwards to show
  // that it carries its children along.
  g->MoveBy({100, 200});
  // One quarter turn takes an offset (dx, dy) from the pivot to (-dy, dx). The arc's location goes
  // from (10, 0) to (110, 200) by the move, is then (10, 0) from the pivot, and ends at (100,
  // 210).
  g->RotateBy90({100, 200}, 1);

  TLocation l;
  a->GetLocation(l);
  EXPECT_EQ(l, (TLocation{100, 210}));
  int32_t r = 0, r2 = 0;
  double s = 0, e = 0;
  a->GetRadius(r);
  a->GetSecondaryRadius(r2);
  a->GetStartAngle(s);
  a->GetEndAngle(e);
  // The radii lie along the axes, so a quarter turn swaps them, 5 and 2 becoming 2 and 5, while
  // both angles grow by 90 degrees.
  EXPECT_EQ(r, 2);
  EXPECT_EQ(r2, 5);
  EXPECT_DOUBLE_EQ(s, 90);
  EXPECT_DOUBLE_EQ(e, 180);
  poly->GetVertex(2, l);
  EXPECT_EQ(l, (TLocation{100, 210}));
  poly->GetLocation(l);
  // This point falls exactly on the pivot after the move, so the turn leaves it alone.
  EXPECT_EQ(l, (TLocation{100, 200}));

  // Labels turn by quarter turns; none keeps them as they are.
  auto label = Make(server, eLabel).As<ISch_Label>();
  label->SetLocation({5, 5});
  label->RotateBy90({5, 5}, 0);
  // The pivot is the label's own location, so three quarter turns change the orientation from 0 to
  // 3 and leave the location as it was.
  label->RotateBy90({5, 5}, 3);
  int32_t q = -1;
  label->GetOrientation(q);
  EXPECT_EQ(q, 3);
  label->GetLocation(l);
  EXPECT_EQ(l, (TLocation{5, 5}));
}

TEST_F(SchModel, ComponentsHaveDesignatorAndComment) {
  auto comp = Make(server, eSchComponent).As<ISch_Component>();
  ComPtr<ISch_Designator> d;
  ASSERT_EQ(comp->GetDesignator(d.put()), win::S_OK);
  ASSERT_TRUE(d);
  d->SetText(u"U1");
  d->SetParameterOption(false);
  ComPtr<ISch_Parameter> c;
  comp->GetComment(c.put());
  ASSERT_TRUE(c);
  EXPECT_TRUE(c.As<ISch_ComplexText>());
  EXPECT_FALSE(c.As<ISch_Designator>());
  std::u16string t;
  ComPtr<ISch_Designator> again;
  comp->GetDesignator(again.put());
  // The text set through d is read through a second pointer, which shows that GetDesignator gives
  // access to the component's own designator and not to a copy.
  again->GetText(t);
  EXPECT_EQ(t, u"U1");
}

TEST_F(SchModel, NewLibraryHoldsComponent1AndLoadsCopies) {
  SchPtr lib = server.NewDocument(eSchLib, "/tmp/parts.SchLib");
  ISch_Lib* l = lib->As<ISch_Lib>();
  // A new library is not empty: it starts with one component, so code that adds its own finds two
  // there afterwards.
  std::vector<int32_t> top = Walk(l, 0, MkSet(eSchComponent));
  ASSERT_EQ(top.size(), 1u);
  ASSERT_EQ(lib->children.size(), 1u);
  EXPECT_EQ(lib->children[0]->more().libraryName, u"Component_1");

  auto comp = Make(server, eSchComponent).As<ISch_Component>();
  comp->SetLibraryName(u"Block");
  auto rect = Make(server, eRectangle);
  comp->AddSchObject(rect.get());
  l->AddComponent(comp.get());

  ComPtr<ISch_Component> copy;
  // Both the component name and the library path are matched without regard to case, so BLOCK
  // finds Block.
  ASSERT_EQ(server.LoadLibraryComponent(u"BLOCK", u"/TMP/PARTS.SCHLIB", copy.put()), win::S_OK);
  ASSERT_TRUE(copy);
  EXPECT_NE(SchObject::From(copy.get()), SchObject::From(comp.get()));
  ComPtr<ISch_BasicContainer> owner;
  copy->GetOwner(owner.put());
  EXPECT_FALSE(owner);  // free, ready to place
  EXPECT_EQ(Walk(copy.get(), 0, MkSet(eRectangle)).size(), 1u);
  // The copy is independent of the library's component.
  copy.As<ISch_GraphicalObject>()->MoveBy({5, 5});
  TLocation loc;
  comp->GetLocation(loc);
  EXPECT_EQ(loc, (TLocation{0, 0}));

  ComPtr<ISch_Component> none;
  // A missing component or library is not an error: the call returns S_OK with a null pointer.
  // Callers have to test the pointer, not just the result code.
  EXPECT_EQ(server.LoadLibraryComponent(u"Missing", u"/tmp/parts.SchLib", none.put()), win::S_OK);
  EXPECT_FALSE(none);
  EXPECT_EQ(server.LoadLibraryComponent(u"Block", u"/tmp/no-such.SchLib", none.put()), win::S_OK);
  EXPECT_FALSE(none);

  // A locked library keeps its components.
  l->SetLockState(true);
  EXPECT_EQ(l->RemoveComponent(comp.get()), win::E_ACCESSDENIED);
  l->SetLockState(false);
  EXPECT_EQ(l->RemoveComponent(comp.get()), win::S_OK);
  // The first removal took the component out, so a second one is refused as a bad argument. The
  // local ComPtr keeps the object alive for this call.
  EXPECT_EQ(l->RemoveComponent(comp.get()), win::E_INVALIDARG);
}

TEST_F(SchModel, DocumentsByPathAndCurrent) {
  SchPtr a = server.NewDocument(eSheet, "/tmp/One.SchDoc");
  SchPtr b = server.NewDocument(eSheet, "/tmp/Two.SchDoc");
  ComPtr<ISch_Document> d;
  server.GetCurrentDocument(d.put());
  // The first document opened becomes the current one, and opening a second does not take its
  // place.
  EXPECT_EQ(SchObject::From(d.get()), a.get());
  server.SetCurrentDocument(b.get());
  server.GetCurrentDocument(d.put());
  EXPECT_EQ(SchObject::From(d.get()), b.get());
  server.GetDocumentByPath(u"/TMP/ONE.SCHDOC", d.put());
  EXPECT_EQ(SchObject::From(d.get()), a.get());
  server.GetDocumentByPath(u"/tmp/Three.SchDoc", d.put());
  // The pointer held the first document just before, so an unknown path has to leave it null
  // instead of the earlier result.
  EXPECT_FALSE(d);
  // Paths are compared without case here as well, so this one counts as already open. Creating a
  // document reports that by throwing, unlike the interface calls, which return codes.
  EXPECT_THROW(server.NewDocument(eSheet, "/tmp/one.schdoc"), SchFileError);
  server.CloseDocument(*b);
  server.GetCurrentDocument(d.put());
  // Closing the current document makes the remaining open one current, so no closed document is
  // handed out.
  EXPECT_EQ(SchObject::From(d.get()), a.get());
}

TEST_F(SchModel, SheetSizeFollowsCustomSheet) {
  SchPtr sheet = server.NewDocument(eSheet, "/tmp/size.SchDoc");
  ISch_Document* d = sheet->As<ISch_Lib>();
  int32_t w = 0, h = 0;
  d->GetSheetSizeX(w);
  d->GetSheetSizeY(h);
  // One inch is 10,000,000 units, so 11 inches give 110,000,000 and 8.5 inches give 85,000,000.
  EXPECT_EQ(w, 110'000'000);  // style A, 11 by 8.5 inches
  EXPECT_EQ(h, 85'000'000);
  d->SetUseCustomSheet(true);
  d->SetCustomSheetWidth(120'000'000);
  d->SetCustomSheetHeight(75'000'000);
  d->GetSheetSizeX(w);
  // The extent is read here in place of the sheet size, to show that both follow the custom
  // height.
  d->GetExtentY(h);
  EXPECT_EQ(w, 120'000'000);
  EXPECT_EQ(h, 75'000'000);
  EXPECT_EQ(d->SetCustomSheetWidth(0), win::E_INVALIDARG);
  d->SetUseCustomSheet(false);
  d->GetSheetSizeX(w);
  // Refusing the zero width changes nothing, and switching the custom sheet off brings the style's
  // own size back.
  EXPECT_EQ(w, 110'000'000);
  int32_t k = 0;
  d->GetObjectId(k);
  EXPECT_EQ(k, eSheet);
}

TEST_F(SchModel, FontIdsAreSharedBySameAttributes) {
  ComPtr<ISch_FontManager> fm;
  server.GetFontManager(fm.put());
  const int32_t a = fm->GetFontId(12, 0, false, false, true, false, u"Arial");
  const int32_t b = fm->GetFontId(12, 0, false, false, true, false, u"ARIAL");
  // Rotation is part of what makes a font distinct, so the same face at 90 degrees needs an id of
  // its own, while the case of the name does not matter.
  const int32_t c = fm->GetFontId(12, 90, false, false, true, false, u"Arial");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a, 1);  // 1 is the default font
  EXPECT_EQ(fm->GetFontId(10, 0, false, false, false, false, u"times new roman"), 1);
  // The two requests differ only in size, 65536 against 1. A lookup key must therefore keep sizes
  // beyond 16 bits apart from small ones.
  EXPECT_NE(fm->GetFontId(0x10000, 0, false, false, true, false, u"Arial"),
            fm->GetFontId(1, 0, false, false, true, false, u"Arial"));
  int32_t size = 0, rot = -1;
  bool u, i, bold = false, s;
  std::u16string name;
  ASSERT_EQ(fm->GetFontSpec(c, size, rot, u, i, bold, s, name), win::S_OK);
  EXPECT_EQ(size, 12);
  EXPECT_EQ(rot, 90);
  EXPECT_TRUE(bold);
  EXPECT_EQ(name, u"Arial");
  // Ids start at 1, so 0 names no font and is refused.
  EXPECT_EQ(fm->GetFontSpec(0, size, rot, u, i, bold, s, name), win::E_INVALIDARG);
}

TEST_F(SchModel, ConnectionsCountWireArms) {
  SchPtr sheet = server.NewDocument(eSheet, "/tmp/conn.SchDoc");
  auto wire = [&](std::vector<TLocation> pts) {
    auto w = Make(server, eWire).As<ISch_Polyline>();
    w->SetVerticesCount(static_cast<int32_t>(pts.size()));
    // The vector counts from 0 and the interface from 1, hence the shift by one.
    for (size_t i = 0; i < pts.size(); ++i) w->SetVertex(static_cast<int32_t>(i + 1), pts[i]);
    sheet->As<ISch_Lib>()->AddSchObject(w.get());
  };
  wire({{0, 0}, {100, 0}});     // a straight wire
  // A wire running through a point gives two arms and a wire ending there gives one, so the count
  // here is 2 + 1.
  wire({{50, 0}, {50, 50}});    // a T onto its middle: three arms at (50, 0)
  wire({{100, 0}, {100, 80}});  // a corner at (100, 0): two arms
  auto j = Make(server, eJunction);
  j.As<ISch_GraphicalObject>()->SetLocation({50, 0});
  sheet->As<ISch_Lib>()->AddSchObject(j.get());

  ComPtr<ISch_SheetConnectivity> conn = SchPtr(sheet).As<ISch_SheetConnectivity>();
  ASSERT_TRUE(conn);
  ComPtr<IConnectionsArray> arr;
  conn->GetConnectionsA(arr.put());
  int32_t n = 0;
  arr->GetCount(n);
  // Results are keyed by location, so the test does not depend on the order of the array. A
  // location missing from it would read as a count of 0 and fail the checks below.
  std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, bool>> got;
  for (int32_t i = 0; i < n; ++i) {
    ComPtr<ISch_Connection> c;
    arr->GetItem(i, c.put());
    TLocation l;
    int32_t count = 0;
    bool manual = false;
    c->GetLocation(l);
    c->GetObjectCount(count);
    c->GetIsManual(manual);
    got[{l.X, l.Y}] = {count, manual};
  }
  // The connection counts as manual because the placed junction sits on it; the other two points
  // have none and read false.
  EXPECT_EQ(got[std::make_pair(50, 0)], std::make_pair(3, true));
  EXPECT_EQ(got[std::make_pair(100, 0)], std::make_pair(2, false));
  // A free wire end is reported as well, with its single arm.
  EXPECT_EQ(got[std::make_pair(0, 0)], std::make_pair(1, false));
  ComPtr<ISch_Connection> bad;
  // This array counts from 0, unlike the vertices, so n is the first index out of range.
  EXPECT_EQ(arr->GetItem(n, bad.put()), win::E_INVALIDARG);
  conn->GetConnectionsB(arr.put());
  arr->GetCount(n);
  EXPECT_EQ(n, 0);
  // Libraries have no connectivity.
  SchPtr lib = server.NewDocument(eSchLib, "/tmp/conn.SchLib");
  EXPECT_FALSE(lib.As<ISch_SheetConnectivity>());
}

TEST_F(SchModel, ObjectsAreFreedWithTheirDocument) {
  // The count is compared with its own starting value, so objects that are alive for other reasons
  // cancel out.
  const int64_t before = SchObject::LiveCount();
  {
    SchPtr sheet = server.NewDocument(eSheet, "/tmp/free.SchDoc");
    auto comp = Make(server, eSchComponent);
    comp->AddSchObject(Make(server, eArc).get());
    sheet->As<ISch_Lib>()->AddSchObject(comp.get());
    ComPtr<ISch_Iterator> it;
    comp->CreateIterator(it.put());
    ComPtr<ISch_BasicContainer> first;
    it->FirstObject(first.put());
    // The document is closed while an iterator and pointers to its objects are still held. These
    // are released at the end of the block, so the count is taken only after it; references
    // running in a circle between owner and child would keep it too high.
    server.CloseDocument(*sheet);
  }
  EXPECT_EQ(SchObject::LiveCount(), before);
}

TEST_F(SchModel, CallsAreRecordedAndFailuresInjected) {
  // The record outlives a single test, so it is emptied first; otherwise calls made by earlier
  // tests would be counted below.
  ResetHost();
  auto poly = Make(server, ePolyline).As<ISch_Polyline>();
  poly->SetVerticesCount(2);
  poly->SetVertex(1, {5, 6});
  auto calls = CallsTo("ISch_");
  // The three are the creation, SetVerticesCount and SetVertex. Asking for another interface does
  // not show up under this prefix.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].rfind("ISch_ServerInterface.CreateSchObject(", 0), 0u) << calls[0];
  EXPECT_NE(calls[0].find("17"), std::string::npos) << calls[0];
  EXPECT_EQ(calls[2].rfind("ISch_Polyline.SetVertex(", 0), 0u) << calls[2];
  // A label's text is recorded under the interface that declares it, also on a designator.
  auto comp = Make(server, eSchComponent).As<ISch_Component>();
  ComPtr<ISch_Designator> d;
  comp->GetDesignator(d.put());
  d->SetText(u"U1");
  EXPECT_EQ(CallsTo("ISch_Label.SetText").size(), 1u);
  EXPECT_EQ(CallsTo("ISch_Component.GetDesignator").size(), 1u);

  FailOn("ISch_Polyline.SetVertex", win::E_FAIL);
  EXPECT_EQ(poly->SetVertex(2, {7, 8}), win::E_FAIL);
  TLocation v;
  poly->GetVertex(2, v);
  // An injected failure returns before the object is touched, so vertex 2 keeps the (0, 0) it got
  // when the count was set.
  EXPECT_EQ(v, (TLocation{0, 0}));  // unchanged
  FailOn("ISch_ServerInterface.CreateSchObject", win::E_OUTOFMEMORY);
  ComPtr<ISch_BasicContainer> none;
  EXPECT_EQ(server.CreateSchObject(eArc, 0, none.put()), win::E_OUTOFMEMORY);
  EXPECT_FALSE(none);
  // Injected failures stay in force until cleared, so leaving them would make SetVertex and
  // CreateSchObject fail in later tests of the same process.
  ClearFailures();
  ResetHost();
}

// An object's text holds a text or nothing; copies are deep, an empty text holds nothing.
TEST(SchText, HoldsItsTextOrNothing) {
  SchText a;
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.str(), u"");
  // The length is given because the text contains a null character; without it the string would
  // end after the first letter.
  a = std::u16string(u"a\0b", 3);
  SchText b = a;
  a = u"";
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(b, std::u16string(u"a\0b", 3));
  SchText c(std::move(b));
  EXPECT_EQ(c.size(), 3u);
  SchText& same = c;
  // Assigning a text to itself must not release the characters before taking them over again, or
  // the three would be lost.
  c = same;
  EXPECT_EQ(c, std::u16string(u"a\0b", 3));
  const std::u16string out = c;
  EXPECT_EQ(out, std::u16string(u"a\0b", 3));
  // copies share the characters: a change to one (new text, the text of another, or its own
  // again) leaves the others as they were
  SchText d = c, e;
  e = d;
  // Equal addresses show that d and c use the same stored string. A write therefore has to give
  // the changed text its own characters, as the next assignments check.
  EXPECT_EQ(&d.str(), &c.str());
  d = u"other";
  // The new value is built from e's own shared text, so the old characters must last until the new
  // ones are stored.
  e = e.str() + u"!";
  EXPECT_EQ(c, std::u16string(u"a\0b", 3));
  EXPECT_EQ(d, u"other");
  EXPECT_EQ(e, std::u16string(u"a\0b!", 4));
  c = e;
  e = u"last";
  EXPECT_EQ(c, std::u16string(u"a\0b!", 4));
  { SchText gone = c; }
  // The copy in the block above shared these characters, and its destruction must give up only its
  // own share.
  EXPECT_EQ(c, std::u16string(u"a\0b!", 4));
}

// Every kind holds every field, whether it keeps it with the object or apart, and a copy keeps all.
TEST(SchData, EveryKindHoldsEveryFieldAndCopiesIt) {
  for (int32_t kind = 0; kind <= 60; ++kind) {
    if (!IsPlaceableKind(kind)) continue;
    SCOPED_TRACE(SchKindName(kind));
    SchPtr o = SchObject::Create(kind);
    // Reading through a const reference picks the const accessors; on a non-const object the same
    // names return something that can be assigned to.
    const SchObject& fresh = *o;
    EXPECT_EQ(fresh.radius(), 0);
    EXPECT_EQ(fresh.endAngle(), 360.0);
    EXPECT_EQ(fresh.fontId(), 1);
    EXPECT_EQ(fresh.more().pinLength, 2'000'000);
    o->text() = u"t";
    o->fontId() = 7;
    o->startAngle() = 10.5;
    o->endAngle() = 20.25;
    o->radius() = 11;
    o->radius2() = 12;
    o->more().corner = {3, 4};
    o->more().pinLength = 99;
    o->vertices = {{1, 2}, {3, 4}};
    // Each field now differs from its default, so a field the copy missed would show up as the
    // default and fail.
    SchPtr c = o->Clone();
    const SchObject& k = *c;
    EXPECT_EQ(k.text(), u"t");
    EXPECT_EQ(k.fontId(), 7);
    EXPECT_EQ(k.startAngle(), 10.5);
    EXPECT_EQ(k.endAngle(), 20.25);
    EXPECT_EQ(k.radius(), 11);
    EXPECT_EQ(k.radius2(), 12);
    EXPECT_EQ(k.more().corner, (TLocation{3, 4}));
    EXPECT_EQ(k.more().pinLength, 99);
    EXPECT_EQ(k.vertices, (std::vector<TLocation>{{1, 2}, {3, 4}}));
    // the copy is its own
    o->radius() = 0;
    o->text() = u"";
    EXPECT_EQ(k.radius(), 11);
    EXPECT_EQ(k.text(), u"t");
  }
}

TEST(SchData, TheRestIsMadeOnlyForAValueOtherThanItsDefault) {
  SchPtr o = SchObject::Create(ePolyline);
  ISch_GraphicalObject* g = o->Face();
  ASSERT_EQ(g->SetOwnerPartDisplayMode(0), win::S_OK);
  // Starting from 9 shows that the call really writes the 0 it reports.
  uint8_t mode = 9;
  ASSERT_EQ(g->GetOwnerPartDisplayMode(mode), win::S_OK);
  EXPECT_EQ(mode, 0);
  // Setting a field to the default it already has must not create the extra storage, which keeps
  // plain objects small.
  EXPECT_FALSE(o->hasMore());
  // the owner part is every component object's: kept without the rest
  ASSERT_EQ(g->SetOwnerPartId(2), win::S_OK);
  int32_t id = -1;
  ASSERT_EQ(g->GetOwnerPartId(id), win::S_OK);
  EXPECT_EQ(id, 2);
  EXPECT_FALSE(o->hasMore());
  EXPECT_EQ(o->Clone()->ownerPartId, 2);
  // The first value that differs from the default creates the extra storage, and from here on
  // hasMore is true.
  ASSERT_EQ(g->SetOwnerPartDisplayMode(1), win::S_OK);
  ASSERT_EQ(g->GetOwnerPartDisplayMode(mode), win::S_OK);
  EXPECT_EQ(mode, 1);
  EXPECT_TRUE(o->hasMore());
}

TEST(SchVertices, GrowsShrinksAndCopiesItsPoints) {
  SchVertices v;
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.begin(), v.end());
  v.resize(3, {5, 6});
  EXPECT_EQ(v, (std::vector<TLocation>{{5, 6}, {5, 6}, {5, 6}}));
  for (int i = 0; i < 200; ++i) v.push_back({i, -i});  // past several capacities
  ASSERT_EQ(v.size(), 203u);
  EXPECT_EQ(v[2], (TLocation{5, 6}));
  // The three points from the resize come first, so index n holds the point pushed for i = n - 3:
  // index 3 gives i = 0, and index 150 gives 147.
  EXPECT_EQ(v[3], (TLocation{0, 0}));
  EXPECT_EQ(v.back(), (TLocation{199, -199}));
  SchVertices w = v;
  v.resize(1);
  EXPECT_EQ(v.size(), 1u);
  EXPECT_EQ(w.size(), 203u);
  EXPECT_EQ(w[150], (TLocation{147, -147}));
  // Growing again fills with the value given now, (9, 9), and not with points that were there
  // before the shrink.
  v.resize(2, {9, 9});
  EXPECT_EQ(v, (std::vector<TLocation>{{5, 6}, {9, 9}}));
  w = v;
  EXPECT_EQ(w, v);
  std::vector<TLocation> big(5000, TLocation{1, 1});  // beyond the small blocks
  w = big;
  EXPECT_EQ(w, big);
  w.clear();
  EXPECT_TRUE(w.empty());
}

// Packed points read back the same, whatever their distances, and any change unpacks them for good.
TEST(SchVertices, PackedPointsReadBackTheSame) {
  // A step of 0.1309 radians is about 7.5 degrees, so the 49 points go once round the circle in
  // nearly even steps.
  std::vector<TLocation> circle;  // smooth: packed by the change of each step
  for (int i = 0; i <= 48; ++i)
    circle.push_back({static_cast<int32_t>(std::lround(3e6 + 6e5 * std::cos(i * 0.1309))),
                      static_cast<int32_t>(std::lround(-2e6 + 6e5 * std::sin(i * 0.1309)))});
  std::vector<TLocation> zigzag;  // no two steps alike
  for (int i = 0; i < 30; ++i) zigzag.push_back({i * 1000 + (i % 2) * 90000, (i % 3) * -70000});
  // The cases include extremes: from INT32_MIN to INT32_MAX the distance is 4294967295, which does
  // not fit in 32 signed bits. The last list has steps such as 63, 64 and -8192, at or next to
  // powers of two.
  const std::vector<std::vector<TLocation>> cases = {
      circle,
      zigzag,
      {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
      {{INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}, {0, 0}, {-1, 1}, {INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX},
       {INT32_MAX, INT32_MAX}, {INT32_MAX - 1, INT32_MAX}, {INT32_MAX, INT32_MAX - 1}, {INT32_MAX, INT32_MAX}},
      {{1000000, -1000000}, {1000063, -999936}, {1000064, -999935}, {1008191, -991808}, {1000000, -1000000}},
  };
  for (const auto& points : cases) {
    SchVertices v(points);
    v.Pack();
    EXPECT_TRUE(v.packed());
    EXPECT_EQ(v.size(), points.size());
    std::vector<TLocation> seen;
    // ForEach reads the points without unpacking them, which is why the copy taken next is still
    // packed.
    v.ForEach([&](TLocation p) { seen.push_back(p); });
    EXPECT_EQ(seen, points);
    SchVertices copy = v;
    EXPECT_TRUE(copy.packed());
    EXPECT_EQ(copy, points);  // a read unpacks
    EXPECT_FALSE(copy.packed());
    // Access by index unpacks the whole list first, so the write changes one point and the others
    // keep their values, as the comparison below checks.
    v[1] = {7, 7};
    EXPECT_FALSE(v.packed());
    v.Pack();  // once unpacked, a list stays so
    EXPECT_FALSE(v.packed());
    std::vector<TLocation> changed = points;
    changed[1] = {7, 7};
    EXPECT_EQ(v, changed);
  }
  // far apart points take more room packed: they stay as they are
  SchVertices far({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}});
  far.Pack();
  EXPECT_FALSE(far.packed());
}

TEST_F(SchModel, APolylineWrittenPointByPointReadsBackAndSavesTheSame) {
  SchPtr o = SchObject::Create(ePolyline);
  ISch_Polyline* p = o->As<ISch_Polyline>();
  ASSERT_NE(p, nullptr);
  std::vector<TLocation> points;
  for (int i = 0; i < 40; ++i) points.push_back({1000 * i, 50000 - 700 * i});
  ASSERT_EQ(p->SetVerticesCount(40), win::S_OK);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(p->SetVertex(i + 1, points[i]), win::S_OK);
  // No call to Pack is made here: the list is found packed once all 40 vertices have been written
  // in order through the interface.
  EXPECT_TRUE(o->vertices.packed());
  SchPtr copy = o->Clone();
  int32_t n = 0;
  ASSERT_EQ(p->GetVerticesCount(n), win::S_OK);
  EXPECT_EQ(n, 40);
  TLocation v;
  ASSERT_EQ(p->GetVertex(40, v), win::S_OK);
  EXPECT_EQ(v, points[39]);
  // Vertex 2 is index 1 in the stored list. The change reaches the original only, though the copy
  // was taken while the points were packed.
  ASSERT_EQ(p->SetVertex(2, {5, 5}), win::S_OK);
  points[1] = {5, 5};
  EXPECT_EQ(o->vertices, points);
  EXPECT_EQ(copy->vertices.size(), 40u);
  // The copy keeps the point computed for i = 1: 1000 * 1 and 50000 - 700 = 49300.
  EXPECT_EQ(copy->vertices[1], (TLocation{1000, 49300}));
}
