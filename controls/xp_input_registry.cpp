// The edits, spin buttons and page controls as the form descriptions name them, with their
// published properties.
#include "vcl/sysutils.h"
#include "xp_edits2.h"
#include "xp_ext_ctrls.h"
#include "xp_page_control.h"
#include "xp_registry.h"

namespace ctl {

namespace {

using vcl::TReader;

// Reads an enum stored either as a number or as an identifier. The position in names is the
// result, so the list must follow the order of the enum without gaps: "ecLowerCase" is third in
// its list and gives 2. Case is ignored, and an unknown name gives the value 0.
template <class E>
E ReadEnum(TReader& r, std::initializer_list<const char*> names) {
  if (r.NextValue() == vcl::vaInt) return E(r.ReadInteger());
  std::string v = r.ReadIdent();
  int i = 0;
  for (const char* n : names) {
    if (vcl::SameText(v, n)) return E(i);
    ++i;
  }
  return E(0);
}

}  // namespace

// Once, from the start-up of the edit and tab control units (a unit of its own would not be linked).
void RegisterXPInputClasses() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so that a second start-up call returns at once and nothing is
  // registered twice.
  done = true;
  XPRegisterComponentClass<TXPEdit>();
  using E = TCustomXPEdit;
  // These properties are registered on TCustomXPEdit, not on the TXPEdit named above, so the
  // setters used here must exist in the base class.
  XPRegisterProperty<E>("AutoSelect", [](E& c, TReader& r) { c.AutoSelect = r.ReadBoolean(); });
  XPRegisterProperty<E>("AutoSize", [](E& c, TReader& r) { c.SetAutoSize(r.ReadBoolean()); });
  XPRegisterProperty<E>("BorderStyle",
                        [](E& c, TReader& r) { c.SetBorderStyle(ReadEnum<TBorderStyle>(r, {"bsNone", "bsSingle"})); });
  XPRegisterProperty<E>("CharCase", [](E& c, TReader& r) {
    c.SetCharCase(ReadEnum<vcl::TEditCharCase>(r, {"ecNormal", "ecUpperCase", "ecLowerCase"}));
  });
  XPRegisterProperty<E>("HideSelection", [](E& c, TReader& r) { c.SetHideSelection(r.ReadBoolean()); });
  XPRegisterProperty<E>("HotTrack", [](E& c, TReader& r) { c.SetHotTrack(r.ReadBoolean()); });
  XPRegisterProperty<E>("MaxLength", [](E& c, TReader& r) { c.SetMaxLength(int(r.ReadInteger())); });
  // The mask keeps the low four bits, so the precision stays within 0 to 15; 18, for example,
  // becomes 2.
  XPRegisterProperty<E>("NumberPrecision",
                        [](E& c, TReader& r) { c.SetNumberPrecision(TPrecision(r.ReadInteger() & 15)); });
  XPRegisterProperty<E>("NumberRadix", [](E& c, TReader& r) {
    c.SetNumberRadix(ReadEnum<TRadix>(r, {"rdxBinary", "rdxOctal", "rdxDecimal", "rdxHexadecimal"}));
  });
  XPRegisterProperty<E>("NumberType", [](E& c, TReader& r) {
    c.SetNumberType(ReadEnum<TNumberTypeEx>(r, {"ntNone", "ntUnsignedInt", "ntSignedInt", "ntFloat"}));
  });
  XPRegisterProperty<E>("OEMConvert", [](E& c, TReader& r) { c.OEMConvert = r.ReadBoolean(); });
  XPRegisterProperty<E>("PasswordChar", [](E& c, TReader& r) {
    // The character may be stored as its numeric code or as a string. Of a string the first wide
    // character counts, and an empty string sets the null character.
    if (r.NextValue() == vcl::vaInt) {
      c.SetPasswordChar(char16_t(r.ReadInteger()));
      return;
    }
    std::u16string s = vcl::AnsiToWide(r.ReadString());
    c.SetPasswordChar(s.empty() ? u'\0' : s[0]);
  });
  XPRegisterProperty<E>("ReadOnly", [](E& c, TReader& r) { c.SetReadOnly(r.ReadBoolean()); });
  XPRegisterProperty<E>("Transparent", [](E& c, TReader& r) { c.SetTransparent(r.ReadBoolean()); });

  XPRegisterComponentClass<TXPUpDown>();
  using U = TXPUpDown;
  XPRegisterProperty<U>("Kind", [](U& c, TReader& r) { c.SetKind(ReadEnum<TUpDownKind>(r, {"udkHorizontal", "udkVertical"})); });
  XPRegisterProperty<U>("Flat", [](U& c, TReader& r) { c.SetFlat(r.ReadBoolean()); });

  XPRegisterComponentClass<TWinXPPageControl>();
  XPRegisterComponentClass<TWinXPTabSheet>();
  using P = TWinXPPageControl;
  // The page is handed over by name, not as a pointer, so finding the sheet is left to the page
  // control.
  XPRegisterProperty<P>("ActivePage", [](P& c, TReader& r) { c.SetActivePageName(r.ReadIdent()); });
  XPRegisterProperty<P>("TabPosition",
                        [](P& c, TReader& r) { c.SetTabPosition(ReadEnum<TWinXPTabPosition>(r, {"tpTop", "tpBottom"})); });
  XPRegisterProperty<P>("PassFocusOnChange", [](P& c, TReader& r) { c.PassFocusOnChange = r.ReadBoolean(); });
  XPRegisterProperty<P>("SmoothDraw", [](P& c, TReader& r) { c.SetSmoothDraw(r.ReadBoolean()); });
  using S = TWinXPTabSheet;
  XPRegisterProperty<S>("TabVisible", [](S& c, TReader& r) { c.SetTabVisible(r.ReadBoolean()); });
  XPRegisterProperty<S>("ImageIndex", [](S& c, TReader& r) { c.SetImageIndex(int(r.ReadInteger())); });
}

}  // namespace ctl
