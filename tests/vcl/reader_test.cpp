/*
 * Builds live components from TComponentDesc trees and checks the properties, nesting, state flags
 * and errors that come out. The global registration object runs before main and tells the reader
 * which lambda sets which property, so ReadRootComponent can find classes and properties by name.
 * Those lambdas pull typed values from TReader into the plain fields of TWidget, which the tests
 * then compare. Loaded calls are logged in the shared events vector, which has to be cleared
 * before a test checks their order.
 */
#include <gtest/gtest.h>

#include "vcl/filer.h"

using namespace vcl;

namespace {

// A persistent object that is not a component; it is reached through the owning widget, by dotted
// names such as Font.Name.
class TFontInfo : public TPersistent {
  VCL_CLASS(TFontInfo, TPersistent)
 public:
  std::string Name;
  int Size = 8;
};

// Shared by every TWidget in the process, so entries from earlier forms stay until a test clears
// them.
std::vector<std::string> events;

// A component with one field for each kind of value the reader can deliver, plus two fields that
// record what was true during the read.
class TWidget : public TComponent {
  VCL_CLASS(TWidget, TComponent)
 public:
  explicit TWidget(TComponent* owner) : TComponent(owner) {}
  std::string Caption;
  std::u16string Hint;
  int64_t Width = 0;
  bool Visible = true;
  double Ratio = 0;
  std::string Kind;
  std::vector<std::string> Style;
  TFontInfo Font;
  TStringList Items;
  TComponent* ParentSeen = nullptr;
  // Captured by the Caption setter, since the loading flags are gone again once ReadRootComponent
  // returns.
  bool LoadingWhileRead = false;

  void Loaded() override {
    // The base call comes first, so the component's own loading state is settled before the event
    // is logged.
    TComponent::Loaded();
    events.push_back("loaded " + Name());
  }

 protected:
  void ReadState(TReader& reader) override {
    // The parent is known to the reader during the read, so it has to be noted here, before the
    // properties and children are processed.
    ParentSeen = reader.Parent();
    TComponent::ReadState(reader);
  }
  friend struct Registration;
};

// The constructor does the registering, and the single global instance makes it happen during
// static initialisation, ahead of the first test.
struct Registration {
  Registration() {
    RegisterComponentClass<TWidget>();
    RegisterProperty<TWidget>("Caption", [](TWidget& w, TReader& r) {
      w.LoadingWhileRead = w.ComponentState().Contains(csLoading) && w.ComponentState().Contains(csReading);
      w.Caption = r.ReadString();
    });
    RegisterProperty<TWidget>("Hint", [](TWidget& w, TReader& r) { w.Hint = r.ReadWideString(); });
    RegisterProperty<TWidget>("Width", [](TWidget& w, TReader& r) { w.Width = r.ReadInteger(); });
    RegisterProperty<TWidget>("Visible", [](TWidget& w, TReader& r) { w.Visible = r.ReadBoolean(); });
    RegisterProperty<TWidget>("Ratio", [](TWidget& w, TReader& r) { w.Ratio = r.ReadFloat(); });
    RegisterProperty<TWidget>("Kind", [](TWidget& w, TReader& r) { w.Kind = r.ReadIdent(); });
    RegisterProperty<TWidget>("Style", [](TWidget& w, TReader& r) { w.Style = r.ReadSet(); });
    // The whole dotted text is registered as one property name here; Font.Name below is instead
    // resolved in two steps, through the Font object and then its own Name.
    RegisterProperty<TWidget>("Items.Strings", [](TWidget& w, TReader& r) {
      for (const auto& s : r.ReadStringList()) w.Items.Add(s);
    });
    // Hands out the address of the embedded object, so the reader sets properties on the widget's
    // own Font and nothing is allocated or replaced.
    RegisterObjectProperty<TWidget, TFontInfo>("Font", [](TWidget& w) { return &w.Font; });
    RegisterProperty<TFontInfo>("Name", [](TFontInfo& f, TReader& r) { f.Name = r.ReadString(); });
    RegisterProperty<TFontInfo>("Size", [](TFontInfo& f, TReader& r) { f.Size = static_cast<int>(r.ReadInteger()); });
  }
} registration;

// Describes a three-level tree, Form1 > Button1 > Label1, with one property of each value kind on
// the root.
TComponentDesc Form() {
  TComponentDesc label{"TWidget", "Label1", {{"Caption", TPropValue::String("&Name:")}}, {}};
  TComponentDesc button{"TWidget",
                        "Button1",
                        {{"Caption", TPropValue::String("OK")}, {"Tag", TPropValue::Integer(7)}},
                        {label}};
  return TComponentDesc{"TWidget",
                        "Form1",
                        {{"Caption", TPropValue::String("Setup")},
                         {"Hint", TPropValue::Wide(u"\u20AC")},
                         {"Width", TPropValue::Integer(402)},
                         {"Visible", TPropValue::Boolean(false)},
                         {"Ratio", TPropValue::Float(1.5)},
                         {"Kind", TPropValue::Ident("bkOK")},
                         {"Style", TPropValue::Set({"fsBold", "fsItalic"})},
                         {"Font.Name", TPropValue::String("MS Sans Serif")},
                         {"Font.Size", TPropValue::Integer(8)},
                         {"Items.Strings", TPropValue::List({"Version 2.5", "Release 14"})}},
                        {button}};
}

}  // namespace

TEST(Reader, ReadsPropertiesChildrenAndCallsLoadedAfterAll) {
  // Other tests in this file also load widgets, and their entries would upset the exact comparison
  // at the end.
  events.clear();
  TWidget form(nullptr);
  TReader reader;
  reader.ReadRootComponent(&form, Form());

  EXPECT_EQ(form.Name(), "Form1");
  EXPECT_EQ(form.Caption, "Setup");
  // Both csLoading and csReading were set while Caption was being assigned.
  EXPECT_TRUE(form.LoadingWhileRead);
  // U+20AC travels as UTF-16, so it does not depend on a narrow code page.
  EXPECT_EQ(form.Hint, u"\u20AC");
  EXPECT_EQ(form.Width, 402);
  EXPECT_FALSE(form.Visible);
  EXPECT_DOUBLE_EQ(form.Ratio, 1.5);
  EXPECT_EQ(form.Kind, "bkOK");
  EXPECT_EQ(form.Style, (std::vector<std::string>{"fsBold", "fsItalic"}));
  EXPECT_EQ(form.Font.Name, "MS Sans Serif");
  EXPECT_EQ(form.Items.Text(), "Version 2.5\r\nRelease 14\r\n");

  // Every component belongs to the root; the parent is the component it is nested in.
  ASSERT_EQ(form.ComponentCount(), 2);
  auto* button = dynamic_cast<TWidget*>(form.FindComponent("Button1"));
  auto* label = dynamic_cast<TWidget*>(form.FindComponent("Label1"));
  ASSERT_TRUE(button && label);
  // Tag is not registered in this file; the setter comes from TComponent.
  EXPECT_EQ(button->Tag, 7);
  EXPECT_EQ(button->ParentSeen, &form);
  EXPECT_EQ(label->ParentSeen, button);
  EXPECT_EQ(label->Caption, "&Name:");
  // Loaded runs from the root downwards, each parent ahead of its child, after the whole tree has
  // been read.
  EXPECT_EQ(events, (std::vector<std::string>{"loaded Form1", "loaded Button1", "loaded Label1"}));
  for (TComponent* c : {static_cast<TComponent*>(&form), static_cast<TComponent*>(button)}) {
    EXPECT_FALSE(c->ComponentState().Contains(csLoading));
    EXPECT_FALSE(c->ComponentState().Contains(csReading));
  }
}

// Puts one faulty child under an otherwise valid root and expects an exact error, with the child
// removed again and the root out of its loading state.
TEST(Reader, BadDescriptionsRaiseAndLeaveNoHalfComponent) {
  struct Case {
    TComponentDesc child;
    std::string message;
  } cases[] = {
      {{"TWidget", "B", {{"Bogus", TPropValue::Integer(1)}}, {}}, "EReadError: Property Bogus does not exist"},
      {{"TWidget", "B", {{"Font.Bogus", TPropValue::Integer(1)}}, {}}, "EReadError: Property Font.Bogus does not exist"},
      {{"TWidget", "B", {{"Width", TPropValue::String("wide")}}, {}}, "EReadError: Invalid property value"},
      {{"TWidget", "B", {{"Caption", TPropValue::Integer(3)}}, {}}, "EReadError: Invalid property value"},
      {{"TNope", "B", {}, {}}, "EClassNotFound: Class TNope not found"},
      {{"TWidget", "9B", {}, {}}, "EComponentError: '9B' is not a valid component name"},
  };
  for (const auto& c : cases) {
    // A fresh form and reader per case, so one failure can't colour the next.
    TWidget form(nullptr);
    TReader reader;
    std::string got = "no exception";
    try {
      reader.ReadRootComponent(&form, TComponentDesc{"TWidget", "Form1", {}, {c.child}});
    } catch (const Exception& e) {
      // Joining the class name and message checks both with one comparison; the preset text shows
      // up if nothing was raised.
      got = e.ClassName() + ": " + e.Message;
    }
    EXPECT_EQ(got, c.message);
    // The child may already have been created when its property failed, so a count of 0 proves it
    // was destroyed and not left owned by the form.
    EXPECT_EQ(form.ComponentCount(), 0) << c.message;
    EXPECT_FALSE(form.ComponentState().Contains(csLoading));
  }
}

TEST(Reader, PublishedPropertiesByClass) {
  // Class names are matched without case, and an unknown one gives a null pointer instead of
  // raising.
  EXPECT_EQ(GetClass("twidget"), TWidget::StaticClass());
  EXPECT_EQ(GetClass("TMissing"), nullptr);
  const TPropInfo* font = GetPropInfo(TWidget::StaticClass(), "FONT");
  ASSERT_NE(font, nullptr);
  // ObjectClass is what lets a dotted name continue into the properties of the nested class.
  EXPECT_EQ(font->ObjectClass, TFontInfo::StaticClass());
  EXPECT_NE(GetPropInfo(TWidget::StaticClass(), "Tag"), nullptr);  // inherited from TComponent
  // Inheritance works downwards: a property registered for TWidget must not appear on its base
  // class.
  EXPECT_EQ(GetPropInfo(TComponent::StaticClass(), "Caption"), nullptr);
  std::vector<std::string> names;
  for (const TPropInfo* p : GetPropList(TWidget::StaticClass())) names.push_back(p->Name);
  // Inherited properties are listed ahead of the class's own.
  EXPECT_EQ(names.front(), "Tag");
  EXPECT_NE(std::find(names.begin(), names.end(), "Font"), names.end());
}
