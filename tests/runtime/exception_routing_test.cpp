/*
 * Follows exceptions from where they are raised to where they are reported. One route starts in a
 * button handler inside a modal loop and passes through Application->OnException; the other starts
 * in a call from the host wrapped by HostCall. Depending on the class, the result is a report to
 * the host or a message box. The routes differ in when the error information is cleared: the first
 * does it by itself, while HostCall leaves it until EndExceptionHandling.
 */
#include <gtest/gtest.h>

#include <host/client.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <memory>

#include "rt_client_api.h"
#include "rt_exception_routing.h"
#include "rt_settings.h"

namespace {

using namespace vcl;

// The button's ModalResult makes a click close the form, so ClickRaising needs no further step to
// end the modal loop.
TComponentDesc ButtonFormDescription() {
  TComponentDesc button{"TButton",
                        "Go",
                        {{"Left", TPropValue::Integer(10)}, {"Top", TPropValue::Integer(10)},
                         {"Caption", TPropValue::String("Go")}, {"ModalResult", TPropValue::Ident("mrOk")}},
                        {}};
  return TComponentDesc{"TButtonForm",
                        "ButtonForm",
                        {{"Caption", TPropValue::String("Routing")}, {"ClientWidth", TPropValue::Integer(120)},
                         {"ClientHeight", TPropValue::Integer(60)}},
                        {button}};
}

class TButtonForm : public TForm {
  VCL_CLASS(TButtonForm, TForm)
 public:
  using TForm::TForm;
  const TComponentDesc* FormDescription() const override {
    // Static because the caller gets a pointer, which has to stay valid after this returns.
    static const TComponentDesc d = ButtonFormDescription();
    return &d;
  }
  TButton* Go() { return static_cast<TButton*>(FindComponent("Go")); }
};

struct Routing : ::testing::Test {
  std::string box;
  void SetUp() override {
    host::ResetHost();
    rt::ResetClientApiBinding();
    rt::BindClientApi();
    dialog_answers::Clear();
    Application->OnException = [](TObject*, const std::exception& e) { rt::ApplicationExceptionHandler(e); };
    // Replaces the message box with a recorder, so no box waits for an answer. It captures the
    // fixture, which is why TearDown has to remove it.
    rt::SetMessageDialogProc([this](const std::string& caption, const std::string& message, rt::TMsgDlgType,
                                    rt::TMsgDlgButtons) {
      box = caption + ": " + message;
      return rt::mrOk;
    });
  }
  void TearDown() override {
    Application->OnException = nullptr;
    rt::SetMessageDialogProc(nullptr);
    dialog_answers::Clear();
    host::ResetHost();
  }
  // Clicks the form's button inside its modal loop, with a handler that raises.
  void ClickRaising(std::function<void()> raise) {
    // Created without an owner, so this pointer is what frees the form.
    std::unique_ptr<TButtonForm> f(CreateForm<TButtonForm>(nullptr));
    f->Go()->OnClick = [raise](TObject*) { raise(); };
    dialog_answers::Press("ButtonForm.Go");
    // The exception stays inside the modal loop: the dialog still closes with the button's own
    // result.
    EXPECT_EQ(f->ShowModal(), mrOk);
  }
};

TEST_F(Routing, AListErrorInAButtonHandlerReachesTheHost) {
  ClickRaising([] { throw EListError("List index out of bounds (5)"); });
  auto reported = host::ReportedErrors();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].message, u"List index out of bounds (5)");
  // The report names the exception's class, while the message holds just its text.
  EXPECT_NE(reported[0].report.find(u"EListError"), std::u16string::npos);
  EXPECT_NE(reported[0].address, nullptr);
  ASSERT_EQ(host::HandledExceptions().size(), 1u);
  EXPECT_EQ(host::HandledExceptions()[0], 0);
  EXPECT_TRUE(box.empty());
  EXPECT_FALSE(host::CurrentErrorInfo().has_value());  // cleared once the handling ended
}

// A failed conversion is treated as a message for the user: it appears in a box, and the host is
// told nothing.
TEST_F(Routing, AConvertErrorShowsAnErrorBoxInstead) {
  ClickRaising([] { throw EConvertError("'x' is not a valid integer value"); });
  EXPECT_TRUE(host::ReportedErrors().empty());
  EXPECT_TRUE(host::HandledExceptions().empty());
  EXPECT_EQ(box, "Error: 'x' is not a valid integer value");
}

// A class named "EOleError" that does not derive from the class library's counts by its name.
class EOleErrorLookalike : public Exception {
 public:
  using Exception::Exception;
  static const TClass* StaticClass() {
    // The class record is written by hand, because its name has to differ from the C++ class name.
    // Its parent is Exception, so a match can come from the name alone.
    static const TClass c{"EOleError", Exception::StaticClass()};
    return &c;
  }
  const TClass* ClassType() const override { return StaticClass(); }
};
// Its own name matches nothing, so it counts through its parent's name. The name test therefore
// has to go up the ancestors.
VCL_EXCEPTION(EDerivedFromLookalike, EOleErrorLookalike);

TEST(ReportedClasses, ByClassAndByName) {
  EXPECT_TRUE(rt::IsReportedExceptionClass(EListError("")));
  EXPECT_TRUE(rt::IsReportedExceptionClass(EAccessViolation("")));
  EXPECT_TRUE(rt::IsReportedExceptionClass(EOutOfMemory("")));
  EXPECT_TRUE(rt::IsReportedExceptionClass(EOleSysError("", 0)));
  EXPECT_TRUE(rt::IsReportedExceptionClass(EOleErrorLookalike("")));
  EXPECT_TRUE(rt::IsReportedExceptionClass(EDerivedFromLookalike("")));
  EXPECT_FALSE(rt::IsReportedExceptionClass(EConvertError("")));
  EXPECT_FALSE(rt::IsReportedExceptionClass(EAbort("")));
}

TEST(ExceptionCodes, NamesAndUnknownCodes) {
  EXPECT_EQ(rt::ExceptionCodeName(0xC0000005), "Access Violation");
  EXPECT_EQ(rt::ExceptionCodeName(0xC00000FD), "Stack Overflow");
  // A code without a known name is given as eight hexadecimal digits, so it can still be looked
  // up.
  EXPECT_EQ(rt::ExceptionCodeName(0xE0001234), "Error (E0001234)");
}

// The exception carries 0x80004005, but the host gets E_UNEXPECTED for it. The details travel in
// the error information, which the host reads after the call returns.
TEST_F(Routing, AHostCallReportsAndKeepsTheInformationForTheHost) {
  win::HRESULT hr = rt::HostCall([] { throw EOleSysError("host failed", int32_t(0x80004005)); });
  EXPECT_EQ(hr, win::E_UNEXPECTED);
  auto info = host::CurrentErrorInfo();
  ASSERT_TRUE(info.has_value());  // not cleared before the host has read it
  EXPECT_EQ(info->message, u"host failed");
  // Stands for the host having read the information; until this call it stays available.
  rt::EndExceptionHandling();
  EXPECT_FALSE(host::CurrentErrorInfo().has_value());
}

// EAbort keeps its message, so the host can tell the user why the work stopped, but its report is
// empty. EListError, raised the same way, has a report with the class name.
TEST_F(Routing, TheSilentExceptionReachesTheHostWithoutACrashReport) {
  EXPECT_EQ(rt::HostCall([] { throw vcl::EAbort("The drawing was not imported."); }), win::E_UNEXPECTED);
  auto info = host::CurrentErrorInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->message, u"The drawing was not imported.");
  EXPECT_EQ(info->report, u"");
  rt::EndExceptionHandling();
  // a real fault keeps its report
  rt::HostCall([] { throw vcl::EListError("List index out of bounds (5)"); });
  info = host::CurrentErrorInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_NE(info->report.find(u"exception class   : EListError"), std::u16string::npos);
  rt::EndExceptionHandling();
}

}  // namespace
