/*
 * Exercises the library's run-time base: reference-counted interface objects and lists of them,
 * HRESULT checks, GUID text, ordered start and stop of units, and the hook that sees raised
 * exceptions. The interface tests share TBoth, whose destructor sets a caller's flag, so a test
 * can tell when the last reference went. The unit tests and the hook test change process-wide
 * state. They unregister their units or put the old hook back at the end, because later tests
 * would otherwise meet callbacks that point at dead locals.
 */
#include <gtest/gtest.h>

#include <set>

#include "vcl/classes.h"
#include "vcl/comobj.h"
#include "vcl/system.h"

using namespace vcl;

namespace {

// IFirst and ISecond derive separately from IUnknown, so an object with both has two IUnknown
// bases and must settle on one of them as its identity.
struct IFirst : win::IUnknown {
  virtual int First() = 0;
};
struct ISecond : win::IUnknown {
  virtual int Second() = 0;
};
// TBoth does not implement this one; it serves the query that has to fail.
struct IOther : win::IUnknown {};

}  // namespace

// The specialisations stand outside the unnamed namespace because a specialisation must be
// declared in a scope that encloses its template, and before the first use of the id.
template <>
inline constexpr win::GUID win::IID_of<IFirst> = win::MakeGUID("{11111111-2222-3333-4444-555555555555}");
template <>
inline constexpr win::GUID win::IID_of<ISecond> = win::MakeGUID("{66666666-7777-8888-9999-AAAAAAAAAAAA}");
template <>
inline constexpr win::GUID win::IID_of<IOther> = win::MakeGUID("{BBBBBBBB-CCCC-DDDD-EEEE-FFFFFFFFFFFF}");

namespace {

// The object starts with a count of 0 and is freed by its last release, so the tests create it
// with new and do not delete it. gone_ is a reference, so the flag must outlive the object.
class TBoth : public TInterfaced<IFirst, ISecond> {
 public:
  explicit TBoth(bool& gone) : gone_(gone) {}
  ~TBoth() override { gone_ = true; }
  int First() override { return 1; }
  int Second() override { return 2; }
  bool& gone_;
};

}  // namespace

TEST(InterfacedObject, CountsReferencesAndAnswersItsInterfaces) {
  bool gone = false;
  auto* obj = new TBoth(gone);
  EXPECT_EQ(obj->RefCount(), 0);
  {
    win::ComPtr<IFirst> first(obj);
    EXPECT_EQ(obj->RefCount(), 1);
    win::ComPtr<ISecond> second = first.As<ISecond>();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Second(), 2);
    EXPECT_EQ(obj->RefCount(), 2);
    // The two pointers reach IUnknown through different bases, so equal addresses show that
    // QueryInterface picks one base for both.
    win::ComPtr<win::IUnknown> a = first.As<win::IUnknown>(), b = second.As<win::IUnknown>();
    EXPECT_EQ(a.get(), b.get());  // one identity
    // A non-null start value proves that the failed query clears the output.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(first->QueryInterface(win::IID_of<IOther>, &out), win::E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(first->QueryInterface(win::IID_of<IOther>, nullptr), win::E_POINTER);
    // Freeing an object that is still referenced is refused.
    EXPECT_THROW(obj->Free(), EInvalidPointer);
    EXPECT_FALSE(gone);
  }
  EXPECT_TRUE(gone);  // the last release freed it
}

TEST(InterfaceList, HoldsOneReferencePerItem) {
  bool gone = false;
  auto* obj = new TBoth(gone);
  {
    TInterfaceList list;
    IFirst* first = obj;
    list.Add(first);
    // Duplicates are kept: two entries hold two references.
    list.Add(first);
    EXPECT_EQ(obj->RefCount(), 2);
    EXPECT_EQ(list.IndexOf(first), 0);
    // Remove returns the index it emptied, the first of the two equal entries. The other entry
    // moves down to 0, which puts index 1 out of range.
    EXPECT_EQ(list.Remove(first), 0);
    EXPECT_EQ(obj->RefCount(), 1);
    EXPECT_EQ(list[0].get(), first);
    EXPECT_THROW(list.Items(1), EListError);
  }
  EXPECT_TRUE(gone);
}

TEST(OleCheck, RaisesForFailureCodesOnly) {
  EXPECT_NO_THROW(OleCheck(win::S_OK));
  // S_FALSE is not zero but still counts as success, so comparing with S_OK alone would be wrong.
  EXPECT_NO_THROW(OleCheck(win::S_FALSE));
  for (win::HRESULT hr : {win::E_FAIL, win::E_UNEXPECTED, win::E_NOINTERFACE, static_cast<win::HRESULT>(0x80041234)}) {
    try {
      OleCheck(hr);
      FAIL() << hr;
    } catch (const EOleSysError& e) {
      EXPECT_EQ(e.ErrorCode, hr);
      EXPECT_FALSE(e.Message.empty());
      EXPECT_TRUE(e.ClassType()->InheritsFromName("EOleError"));
    }
  }
}

TEST(GUIDs, TextRoundTripAndFreshValues) {
  const std::string text = "{CF7702C4-5044-49E3-BE46-37B9F8FB8203}";
  win::GUID g = StringToGUID(text);
  EXPECT_TRUE(IsEqualGUID(g, win::MakeGUID("{CF7702C4-5044-49E3-BE46-37B9F8FB8203}")));
  EXPECT_EQ(GUIDToString(g), text);
  // Lower-case digits are accepted on input, and the text written back is upper case.
  EXPECT_EQ(GUIDToString(StringToGUID("{cf7702c4-5044-49e3-be46-37b9f8fb8203}")), text);
  // Refused in turn: empty text, missing braces, a digit that is not hexadecimal, and a plus sign
  // in place of a dash.
  for (const char* bad : {"", "CF7702C4-5044-49E3-BE46-37B9F8FB8203", "{CF7702C4-5044-49E3-BE46-37B9F8FB820X}",
                          "{CF7702C4+5044-49E3-BE46-37B9F8FB8203}"}) {
    try {
      StringToGUID(bad);
      FAIL() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, "'" + std::string(bad) + "' is not a valid GUID value");
    }
  }
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    win::GUID n;
    EXPECT_EQ(CreateGUID(n), win::S_OK);
    // The top four bits of Data3 hold the version, 4 for random GUIDs, and the top two bits of
    // Data4[0] hold the variant, binary 10. In the text above, 0x49E3 >> 12 is 4 and 0xBE & 0xC0
    // is 0x80.
    EXPECT_EQ(n.Data3 >> 12, 4);
    EXPECT_EQ(n.Data4[0] & 0xC0, 0x80);
    seen.insert(GUIDToString(n));
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(Units, StartInOrderOnceAndStopInReverse) {
  std::vector<std::string> log;
  // The callbacks run after this lambda returns, so name is captured by value. log is captured by
  // reference and must outlive the registrations.
  auto unit = [&](const std::string& name, int order) {
    RegisterUnit(
        name, [&log, name] { log.push_back("init " + name); }, [&log, name] { log.push_back("fini " + name); },
        order);
  };
  // B is registered before A to show that the order number decides. B and C share 20, and between
  // them the order of registration counts.
  unit("UnitB", 20);
  unit("UnitA", 10);
  unit("UnitC", 20);
  InitializeUnits();
  InitializeUnits();
  EXPECT_TRUE(UnitsInitialized());
  EXPECT_EQ(log, (std::vector<std::string>{"init UnitA", "init UnitB", "init UnitC"}));
  unit("Late", 0);  // a unit of a library loaded later starts at once
  // Stopping reverses the actual start sequence, not the order numbers: Late has order 0 but
  // started last, so it stops first.
  FinalizeUnits();
  EXPECT_FALSE(UnitsInitialized());
  EXPECT_EQ(log, (std::vector<std::string>{"init UnitA", "init UnitB", "init UnitC", "init Late", "fini Late",
                                           "fini UnitC", "fini UnitB", "fini UnitA"}));
  for (const char* n : {"UnitA", "UnitB", "UnitC", "Late"}) UnregisterUnit(n);
}

TEST(Units, AFailingStartStopsTheStartedUnits) {
  std::vector<std::string> log;
  RegisterUnit("Good", [&] { log.push_back("init Good"); }, [&] { log.push_back("fini Good"); }, 1);
  // Bad throws while starting, so its own stop callback must not run; Good, already started, is
  // stopped before the exception reaches the caller.
  RegisterUnit("Bad", [] { throw EConvertError("no"); }, [&] { log.push_back("fini Bad"); }, 2);
  RegisterUnit("Never", [&] { log.push_back("init Never"); }, nullptr, 3);
  EXPECT_THROW(InitializeUnits(), EConvertError);
  EXPECT_FALSE(UnitsInitialized());
  EXPECT_EQ(log, (std::vector<std::string>{"init Good", "fini Good"}));
  for (const char* n : {"Good", "Bad", "Never"}) UnregisterUnit(n);
}

namespace {
std::vector<std::string> raised;
uint32_t raisedCode = 0;
// The second argument carries the address of the exception object. Its text is copied, because the
// object is gone when the test compares.
void RecordRaise(uint32_t code, uint32_t, uint32_t argCount, const uintptr_t* args) {
  raisedCode = code;
  ASSERT_EQ(argCount, 2u);
  raised.push_back(reinterpret_cast<const Exception*>(args[1])->Message);
}
}  // namespace

TEST(RaiseExceptionProc, SeesEveryClassLibraryException) {
  TRaiseExceptionProc previous = RaiseExceptionProc;
  RaiseExceptionProc = &RecordRaise;
  try {
    throw EConvertError("bad text");
  } catch (const EConvertError&) {
  }
  try {
    StringToGUID("x");
  } catch (const EConvertError&) {
  }
  // The hook goes back before the checks, so nothing raised later is recorded.
  RaiseExceptionProc = previous;
  EXPECT_EQ(raisedCode, cDelphiException);
  EXPECT_EQ(raised, (std::vector<std::string>{"bad text", "'x' is not a valid GUID value"}));
}
