// The single-line edit driven by typed input, mouse, clipboard and input method; its numeric
// modes, undo, text messages and painting in the three looks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "test_dib.h"
#include "vcl/clipbrd.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "win/input.h"
#include "win/user_imm.h"
#include "xp_edits2.h"

using namespace ctl;
using ctltest::LookScope;
using win::input::Key;
using win::input::Keys;
using win::input::Type;

namespace {

// Puts the edit under test and a second edit on a shown form, with the focus in the first. Input
// helpers queue events and then pump, so a test can check the result on the next line.
struct EditTest : ::testing::Test {
  std::unique_ptr<vcl::TForm> form;
  TXPEdit* edit = nullptr;
  vcl::TEdit* other = nullptr;
  // Counts OnChange since the fixture was made. Build does not reset it, so tests that need an
  // exact number set it to 0 first.
  int changes = 0;

  // Build stands apart from SetUp because the look tests call it again inside a LookScope, to get
  // controls created under that look.
  void SetUp() override { Build(); }
  void TearDown() override {
    // Frees the form together with both edits. The input method switch is global, so it is turned
    // off for the tests that follow.
    form.reset();
    win::imm::SetEnabled(false);
  }
  void Build() {
    // On a second call this also destroys the earlier form and its controls, so edit and other
    // must be set anew below.
    form.reset(vcl::CreateFormNew<vcl::TForm>(nullptr));
    form->SetBounds(100, 100, 300, 120);
    form->Font()->SetName("CB Test Fixed");
    form->Font()->SetHeight(-13);  // 6 pixels a character, tmHeight 13
    // Created before the edit under test, so it comes first in the tab order and Shift+Tab from it
    // wraps round to the other one.
    other = new vcl::TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 50, 100, 21);
    edit = new TXPEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 121, 21);
    edit->OnChange = [this](vcl::TObject*) { ++changes; };
    form->Show();
    edit->SetFocus();
    win::input::Pump();
  }
  std::string Text() { return edit->GetText(); }
  // Client x of the left edge of character i (look 0: no frame ring, one margin ring).
  int CharX(int i) { return edit->BorderWidth() + edit->Margin() + 6 * i; }
  void ClickAt(int x) {
    // Row 8 lies within the text line of the 21 pixel high edit, so only x decides the character.
    win::input::ClickClient(edit->Handle(), x, 8);
    win::input::Pump();
  }
  void Press(std::initializer_list<win::BYTE> chord) {
    Keys(chord);
    win::input::Pump();
  }
  void Typed(const std::string& s) {
    Type(s);
    win::input::Pump();
  }
  std::u16string ClipboardWide() {
    vcl::Clipboard()->Open();
    std::u16string r;
    // The handle still belongs to the clipboard, so the text is copied out before closing and the
    // handle is not freed. Without wide text the result is empty.
    if (auto h = vcl::Clipboard()->GetAsHandle(win::CF_UNICODETEXT)) r = static_cast<const char16_t*>(win::GlobalLock(h));
    vcl::Clipboard()->Close();
    return r;
  }
  void SetClipboardWide(const std::u16string& s) {
    // The size is in bytes and includes the terminator: "xyz" needs (3 + 1) * 2 = 8. The clipboard
    // requires movable memory.
    win::HGLOBAL m = win::GlobalAlloc(win::GMEM_MOVEABLE, (s.size() + 1) * 2);
    std::memcpy(win::GlobalLock(m), s.c_str(), (s.size() + 1) * 2);
    win::GlobalUnlock(m);
    vcl::Clipboard()->Open();
    // Clearing drops the other formats too, so no narrow text from an earlier copy stays beside
    // the new wide text.
    vcl::Clipboard()->Clear();
    // From here on the clipboard owns the block, so it must not be freed here.
    vcl::Clipboard()->SetAsHandle(win::CF_UNICODETEXT, m);
    vcl::Clipboard()->Close();
  }
};

TEST_F(EditTest, TypingSelectionKeysAndWordMoves) {
  Typed("hello world");
  EXPECT_EQ(Text(), "hello world");
  EXPECT_EQ(edit->CaretPos(), 11);
  // Each typed character raises OnChange once.
  EXPECT_EQ(changes, 11);
  Press({win::VK_CONTROL, win::VK_LEFT});
  // Ctrl+Left goes to the start of the word, and "world" begins at 6.
  EXPECT_EQ(edit->CaretPos(), 6);
  Press({win::VK_LEFT});
  Press({win::VK_LEFT});  // between "l" and "o" of hello
  Press({win::VK_CONTROL, win::VK_LEFT});
  // The two plain moves left the caret at 4, inside "hello", so the word move goes to that word's
  // own start.
  EXPECT_EQ(edit->CaretPos(), 0);
  Press({win::VK_CONTROL, win::VK_RIGHT});
  // Ctrl+Right skips the rest of the word and the blank after it, stopping where the next word
  // starts.
  EXPECT_EQ(edit->CaretPos(), 6);
  Press({win::VK_RIGHT});
  Press({win::VK_CONTROL, win::VK_RIGHT});  // inside the last word: the end
  EXPECT_EQ(edit->CaretPos(), 11);
  Press({win::VK_HOME});
  Press({win::VK_SHIFT, win::VK_END});
  EXPECT_EQ(edit->SelLength(), 11);
  // A typed character replaces the whole selection, here all 11 characters.
  Typed("x");
  EXPECT_EQ(Text(), "x");
  Press({win::VK_BACK});
  EXPECT_EQ(Text(), "");
  Typed("abc");
  Press({win::VK_HOME});
  Press({win::VK_DELETE});
  EXPECT_EQ(Text(), "bc");
}

TEST_F(EditTest, ShiftBackspaceKeepsTheSelectionInsideTheText) {
  Typed("abcd");
  // Backspace with Shift held: the caret move extends the selection, then a character goes
  Press({win::VK_SHIFT, win::VK_BACK});
  EXPECT_EQ(Text(), "abc");
  // With the text down to 3 characters, a selection end still at 4 would point past it and make
  // the next edit work on a character that is gone.
  EXPECT_LE(edit->SelStart() + edit->SelLength(), 3);
  // The caret is already at the end, so this selects nothing and the Z is appended instead of
  // replacing something.
  Press({win::VK_SHIFT, win::VK_END});
  Typed("Z");
  EXPECT_EQ(Text(), "abcZ");
}

TEST_F(EditTest, NumericFiltersAndLimits) {
  struct Case {
    TNumberTypeEx type;
    TRadix radix;
    std::u16string input;
    std::string text;
  };
  // The filter looks at single characters, not at the number as a whole: "-4.5" loses its point in
  // the integer mode, while the float mode even keeps the second point of "-4.5.". Hexadecimal
  // digits keep their case. The low byte of U+0130 is 0x30, the digit 0, so a filter that cut
  // characters to one byte would wrongly let it in.
  for (const Case& c : {Case{ntUnsignedInt, rdxDecimal, u"1x2", "12"}, Case{ntUnsignedInt, rdxDecimal, u"1\t2", "1 2"},
                        Case{ntSignedInt, rdxDecimal, u"-4.5", "-45"}, Case{ntFloat, rdxDecimal, u"-4.5.", "-4.5."},
                        Case{ntUnsignedInt, rdxHexadecimal, u"fFgz9", "fF9"}, Case{ntUnsignedInt, rdxBinary, u"1021", "101"},
                        Case{ntUnsignedInt, rdxOctal, u"789", "7"}, Case{ntFloat, rdxDecimal, u"1\u01302", "12"}}) {
    // Leaving the numeric mode first lets the text become really empty before the next mode is
    // set.
    edit->SetNumberType(ntNone);
    edit->SetText("");
    edit->SetNumberType(c.type);
    // Set after the type, because switching to ntFloat puts the radix back to decimal.
    edit->SetNumberRadix(c.radix);
    // Entering a numeric mode writes its zero into the empty edit; selecting it lets the input
    // replace it instead of joining it.
    edit->SelectAll();
    changes = 0;
    edit->InsertText(c.input);
    EXPECT_EQ(Text(), c.text) << int(c.type) << " " << int(c.radix);
    // One insertion raises OnChange once, however many characters it brings or loses.
    EXPECT_EQ(changes, 1);
  }
  // a pasted tab becomes a blank, which reads as 0
  edit->SetText("");
  edit->SetNumberType(ntUnsignedInt);
  edit->SetNumberRadix(rdxDecimal);
  SetClipboardWide(u"1\t2");
  edit->SelectAll();  // the mode's zero
  Press({win::VK_CONTROL, 'V'});
  EXPECT_EQ(Text(), "1 2");
  // The blank holds a decimal place: 1 * 100 + 0 * 10 + 2 = 102.
  EXPECT_EQ(double(edit->GetNumberValue()), 102.0);

  // a rejected character still raises OnChange and takes the selection with it
  edit->SetText("55");
  edit->SelectAll();
  changes = 0;
  Typed("x");
  // The selection is removed before the character is filtered, so "55" is gone although nothing
  // replaces it.
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(changes, 1);

  edit->SetNumberType(ntNone);
  edit->SetText("abcdef");
  edit->SetMaxLength(3);  // the text stays
  EXPECT_EQ(Text(), "abcdef");
  Typed("x");
  // The limit stops new input only; a text that is already longer is not cut.
  EXPECT_EQ(Text(), "abcdef");
  edit->SetMaxLength(5);
  edit->SetText("abcde");
  Typed("x");
  EXPECT_EQ(Text(), "abcde");
  edit->SetSelStart(1);
  edit->SetSelLength(2);
  SetClipboardWide(u"xyz");
  Press({win::VK_CONTROL, 'V'});
  // Replacing "bc" leaves three characters, so under the limit of 5 there is room for two of the
  // three pasted ones.
  EXPECT_EQ(Text(), "axyde");
}

TEST_F(EditTest, NumberValuesInEveryMode) {
  edit->SetText("abc");
  edit->SetNumberType(ntSignedInt);
  // A text that is no number turns into 0 when a numeric mode begins.
  EXPECT_EQ(Text(), "0");
  edit->SetNumberValue(2.5);
  // Halves round to the even neighbour: 2.5 gives 2, while 3.5 gives 4.
  EXPECT_EQ(Text(), "2");
  edit->SetNumberValue(3.5);
  EXPECT_EQ(Text(), "4");
  edit->SetNumberValue(-7);
  EXPECT_EQ(Text(), "-7");
  edit->SetNumberValue(1e300);  // beyond 64 bits: the nearest end, no overflow
  EXPECT_EQ(Text(), "9223372036854775807");

  edit->SetNumberType(ntUnsignedInt);
  edit->SetNumberValue(255);
  // Changing the radix rewrites the text for the same value, 255 becoming FF. Digits are written
  // in upper case but read in either case.
  edit->SetNumberRadix(rdxHexadecimal);
  EXPECT_EQ(Text(), "FF");
  edit->SetText("ff");
  EXPECT_EQ(double(edit->GetNumberValue()), 255.0);
  edit->SetText("1G");  // a digit outside the radix counts as 0
  // The G keeps its place but adds nothing: 1 * 16 + 0 = 16.
  EXPECT_EQ(double(edit->GetNumberValue()), 16.0);
  edit->SetText("FFFFFFFFFFFFFFFFF");  // 68 bits wrap in 64
  // Seventeen digits of four bits overflow; the low 64 bits are all ones, which reads as -1
  // because the value is signed even in the unsigned mode.
  EXPECT_EQ(double(edit->GetNumberValue()), -1.0);

  edit->SetNumberType(ntFloat);  // back to decimal
  EXPECT_EQ(edit->NumberRadix(), rdxDecimal);
  edit->SetNumberValue(1.23456);
  // Three decimals are shown until a precision is set, and setting one rewrites the text at once.
  EXPECT_EQ(Text(), "1.235");
  edit->SetNumberPrecision(1);
  EXPECT_EQ(Text(), "1.2");
  // The text still holds a point while the program's separator is a comma. Reading must cope with
  // that and leave the separator as it was.
  vcl::DecimalSeparator = ',';
  EXPECT_EQ(double(edit->GetNumberValue()), 1.2);
  EXPECT_EQ(vcl::DecimalSeparator, ',');
  // The separator is global, so it is put back for the other tests.
  vcl::DecimalSeparator = '.';
}

TEST_F(EditTest, UndoToggles) {
  edit->SetText("one");
  // Text set by the program is a new starting point, not a step that can be undone.
  EXPECT_FALSE(edit->CanUndo());
  Press({win::VK_END});
  Typed("23");
  EXPECT_TRUE(edit->CanUndo());
  Press({win::VK_CONTROL, 'Z'});
  EXPECT_EQ(Text(), "one");
  // Undo brings back the text from before the typing and selects all of it.
  EXPECT_EQ(edit->SelLength(), 3);
  Press({win::VK_MENU, win::VK_BACK});
  // There is one level of undo, and a second undo swaps the texts back. Alt+Backspace does the
  // same as Ctrl+Z.
  EXPECT_EQ(Text(), "one23");
  edit->SetReadOnly(true);
  // Read-only blocks undo as well as typing, because undo would change the text too.
  EXPECT_FALSE(edit->CanUndo());
  Typed("q");
  EXPECT_EQ(Text(), "one23");
}

TEST_F(EditTest, ClipboardInBothWidthsAndPasswordMask) {
  edit->SetWideText(u"ab\u20ACcd");
  edit->SetSelStart(1);
  edit->SetSelLength(3);
  Press({win::VK_CONTROL, 'C'});
  // The selection starts at 1 and is 3 long, so it takes in the euro sign, which shows whether the
  // wide text survives.
  EXPECT_EQ(ClipboardWide(), u"b\u20ACc");
  EXPECT_TRUE(win::IsClipboardFormatAvailable(win::CF_TEXT));
  vcl::Clipboard()->Open();
  EXPECT_EQ(vcl::Clipboard()->AsText(), "b\x80" "c");  // the euro sign in Windows-1252
  vcl::Clipboard()->Close();
  Press({win::VK_CONTROL, 'X'});
  EXPECT_EQ(edit->GetWideText(), u"ad");
  Press({win::VK_SHIFT, win::VK_INSERT});
  // The cut left the caret at 1, between "a" and "d", so pasting there restores the original text.
  EXPECT_EQ(edit->GetWideText(), u"ab\u20ACcd");

  edit->SetPasswordChar(u'*');
  // The mask shows one star for each character and leaves the text itself alone.
  EXPECT_EQ(edit->DisplayText(), u"*****");
  SetClipboardWide(u"kept");
  edit->SelectAll();
  Press({win::VK_CONTROL, 'C'});
  EXPECT_EQ(ClipboardWide(), u"kept");
  Press({win::VK_CONTROL, 'X'});
  // Under a mask, Cut still deletes the selection but puts nothing on the clipboard, so "kept"
  // stays there.
  EXPECT_EQ(edit->GetWideText(), u"");
  EXPECT_EQ(ClipboardWide(), u"kept");
}

TEST_F(EditTest, TextMessages) {
  edit->SetText("abcdef");
  char buf[8];
  std::memset(buf, 'Z', sizeof buf);
  // The size counts the terminator, so 4 leaves room for three characters; the answer leaves the
  // terminator out.
  EXPECT_EQ(win::SendMessageA(edit->Handle(), win::WM_GETTEXT, 4, reinterpret_cast<win::LPARAM>(buf)), 3);
  EXPECT_STREQ(buf, "abc");
  std::memset(buf, 'Z', sizeof buf);
  EXPECT_EQ(win::SendMessageA(edit->Handle(), win::WM_GETTEXT, 0, reinterpret_cast<win::LPARAM>(buf)), 0);
  EXPECT_EQ(buf[0], 'Z');  // nothing written
  char16_t wide[8] = {};
  // For the wide message both the size and the answer count characters, not bytes.
  EXPECT_EQ(win::SendMessageW(edit->Handle(), win::WM_GETTEXT, 8, reinterpret_cast<win::LPARAM>(wide)), 6);
  EXPECT_EQ(std::u16string(wide), u"abcdef");
  EXPECT_EQ(win::SendMessageA(edit->Handle(), win::WM_GETTEXTLENGTH, 0, 0), 6);
  win::SetWindowTextA(edit->Handle(), "set");
  EXPECT_EQ(Text(), "set");
  // Setting the text from outside puts the caret at its end.
  EXPECT_EQ(edit->CaretPos(), 3);

  edit->SetPasswordChar(u'*');
  std::memset(buf, 'Z', sizeof buf);
  // A masked edit answers the message with an empty text, yet still writes the terminator.
  EXPECT_EQ(win::SendMessageA(edit->Handle(), win::WM_GETTEXT, 8, reinterpret_cast<win::LPARAM>(buf)), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(Text(), "set");  // the program itself still reads it
}

TEST_F(EditTest, InputMethodResultIsInsertedOnceAsWideText) {
  win::imm::SetEnabled(true);
  Typed("a");
  win::input::ImeResult(u"\u4E2D\u6587");
  win::input::Pump();
  // Windows can deliver one result both as a composition message and as character messages; an
  // edit that took both would show it twice.
  EXPECT_EQ(edit->GetWideText(), u"a\u4E2D\u6587");
  Typed("b");
  EXPECT_EQ(edit->GetWideText(), u"a\u4E2D\u6587b");
  // the composition window follows the caret
  win::HIMC imc = win::ImmGetContext(edit->Handle());
  win::COMPOSITIONFORM f;
  ASSERT_TRUE(win::ImmGetCompositionWindow(imc, &f));
  EXPECT_EQ(f.dwStyle, win::CFS_POINT);
  // Four characters stand before the caret, and in this font the Chinese ones are 6 pixels wide
  // like the rest.
  EXPECT_EQ(f.ptCurrentPos.x, CharX(4));
  win::LOGFONTA lf{};
  ASSERT_TRUE(win::ImmGetCompositionFontA(imc, &lf));
  EXPECT_STREQ(lf.lfFaceName, "CB Test Fixed");
}

TEST_F(EditTest, MouseClicksDragsAndDoubleClicks) {
  edit->SetText("ab cd");
  // A click goes to the nearer edge of a 6 pixel cell: 2 pixels in puts the caret before the
  // character, 4 pixels in puts it after.
  ClickAt(CharX(1) + 2);  // left half of "b"
  EXPECT_EQ(edit->CaretPos(), 1);
  ClickAt(CharX(1) + 4);  // right half
  EXPECT_EQ(edit->CaretPos(), 2);
  win::POINT caret;
  win::GetCaretPos(&caret);
  EXPECT_EQ(caret.x, CharX(2));
  // drag from before "c" to the end
  win::HWND h = edit->Handle();
  win::POINT p{CharX(3), 8};
  win::ClientToScreen(h, &p);
  win::input::MoveTo(p.x, p.y);
  win::input::ButtonDown();
  // The text ends 12 pixels right of the start, so the pointer is dragged past it and the
  // selection must stop at the last character.
  win::input::MoveTo(p.x + 20, p.y);
  win::input::ButtonUp();
  win::input::Pump();
  EXPECT_EQ(edit->SelStart(), 3);
  EXPECT_EQ(edit->SelLength(), 2);
  // at is the character whose left edge is double-clicked. A start of -1 means that no selection
  // is expected, so its position is not checked.
  struct Case {
    std::string text;
    int at;
    int start, length;
  };
  // At the left edge of the blank in "a b" the word before it is taken. Leading blanks are skipped
  // forward to the next word, as in "  ab", and a text without a word selects nothing.
  for (const Case& c : {Case{"a b", 1, 0, 1}, Case{"  ab", 0, 2, 2}, Case{"", 0, -1, 0}, Case{"   ", 1, -1, 0},
                        Case{"ab cd", 4, 3, 2}}) {
    edit->SetText(c.text);
    edit->SetSelStart(0);
    win::POINT q{CharX(c.at), 8};
    win::ClientToScreen(h, &q);
    win::input::DoubleClick(q.x, q.y);
    win::input::Pump();
    if (c.start >= 0) {
      EXPECT_EQ(edit->SelStart(), c.start) << c.text;
    }
    EXPECT_EQ(edit->SelLength(), c.length) << c.text;
  }
}

TEST_F(EditTest, EnteringByTabSelectsAllByClickPlacesTheCaret) {
  edit->SetText("value");
  other->SetFocus();
  Press({win::VK_SHIFT, win::VK_TAB});
  ASSERT_TRUE(edit->Focused());
  // Entering by keyboard selects everything, ready to be overwritten. The click below also brings
  // the focus, but it must not select all.
  EXPECT_EQ(edit->SelLength(), 5);
  other->SetFocus();
  win::input::Pump();
  ClickAt(CharX(2));
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(edit->SelLength(), 0);
  EXPECT_EQ(edit->CaretPos(), 2);
}

TEST_F(EditTest, LongTextScrollsToTheCaretAndBack) {
  // Forty characters of 6 pixels make 240, about twice the width of the edit, so the end can only
  // be seen by scrolling.
  std::string text(40, 'w');
  edit->SetText(text);  // the caret goes to the end: the text scrolls
  EXPECT_GT(edit->ScrollOffset(), 0);
  win::POINT caret;
  win::GetCaretPos(&caret);
  win::RECT client;
  win::GetClientRect(edit->Handle(), &client);
  // The caret must lie inside the client area, or it would be invisible at the end of a long text.
  EXPECT_LT(caret.x, client.right);
  Press({win::VK_HOME});
  EXPECT_EQ(edit->ScrollOffset(), 0);
}

TEST_F(EditTest, ContextMenuItemsFollowTheState) {
  edit->SetText("abc");
  edit->SetSelStart(0);
  vcl::TPopupMenu* menu = edit->GetPopupMenu();
  // The edit hands out the shared menu, not one of its own, so the enabled items describe the edit
  // that was asked last.
  ASSERT_EQ(menu, EditPopupMenu);
  ASSERT_EQ(menu->Items()->Count(), 8);
  std::vector<std::string> captions;
  for (int i = 0; i < 8; ++i) captions.push_back(menu->Items()->Items(i)->Caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-", "Select &All"}));
  EXPECT_FALSE(menu->Items()->Items(2)->Enabled);  // nothing selected
  EXPECT_TRUE(menu->Items()->Items(7)->Enabled);
  menu->Items()->Items(7)->Click();
  EXPECT_EQ(edit->SelLength(), 3);
  // Called for its effect: the items are enabled by the state at the time of the call, so a
  // changed selection needs another call.
  edit->GetPopupMenu();
  EXPECT_TRUE(menu->Items()->Items(5)->Enabled);
  // With the whole text selected there is nothing more to select.
  EXPECT_FALSE(menu->Items()->Items(7)->Enabled);
  menu->Items()->Items(5)->Click();  // Delete
  EXPECT_EQ(Text(), "");
}

TEST_F(EditTest, HeightFollowsTheFontInEachLook) {
  // With automatic sizing the edit takes the height its font needs. Without it the height set by
  // the program stays, except that it cannot fall below that need: 40 is kept, 10 becomes 21.
  struct Case {
    int look;
    bool autoSize;
    int startHeight;
    int height;
  };
  // look 1: 2 x (2 + 1) + 13 + 2; look 0 with Ctl3D: 2 x 1 + 13 + 2 + 2 x SM_CYEDGE
  for (const Case& c : {Case{1, true, 40, 21}, Case{0, true, 40, 21}, Case{1, false, 40, 40}, Case{1, false, 10, 21}}) {
    LookScope look(c.look);
    // The controls are built again, so that they are created under the look chosen above.
    Build();
    edit->SetAutoSize(c.autoSize);
    edit->SetHeight(c.startHeight);
    // Sends the font notice by hand, so the height is worked out again after the changes above.
    edit->Perform(vcl::CM_FONTCHANGED);
    EXPECT_EQ(edit->Height(), c.height) << c.look << " " << c.autoSize;
  }
}

TEST_F(EditTest, TransparentEditsRepaintOnlyWhereOverlappedAndNeverLoop) {
  EXPECT_EQ(TransparentEditHook, nullptr);
  edit->SetTransparent(true);
  // The first transparent edit installs the hook and the last one removes it; the end of this test
  // checks both.
  EXPECT_NE(TransparentEditHook, nullptr);
  auto* second = new TXPEdit(form.get());
  second->SetParent(form.get());
  second->SetBounds(150, 10, 100, 21);
  second->SetTransparent(true);
  auto* panel = new vcl::TPanel(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(5, 5, 40, 40);  // over the first edit only
  win::input::Pump();
  EXPECT_LT(win::input::Pump(), 5);  // painting settles: no edit and parent keep each other busy
  win::RECT none{0, 0, 0, 0};
  // Clears what is still waiting to be painted, so the update areas read below come only from the
  // panel's painting.
  win::ValidateRect(edit->Handle(), nullptr);
  win::ValidateRect(second->Handle(), nullptr);
  win::InvalidateRect(panel->Handle(), nullptr, win::FALSE);
  // Paints the panel at once without pumping, so the edits have not yet repainted and their update
  // areas can still be read.
  win::UpdateWindow(panel->Handle());
  win::RECT u1, u2;
  // The panel covers x 5 to 45 and the first edit starts at 10, so they overlap; the second starts
  // at 150 and must be left alone.
  EXPECT_TRUE(win::GetUpdateRect(edit->Handle(), &u1, win::FALSE));
  EXPECT_FALSE(win::GetUpdateRect(second->Handle(), &u2, win::FALSE));
  (void)none;
  edit->SetTransparent(false);
  EXPECT_NE(TransparentEditHook, nullptr);
  second->SetTransparent(false);
  EXPECT_EQ(TransparentEditHook, nullptr);
}

}  // namespace

namespace {

// The colour (0x00RRGGBB as the surface holds it) at a client point of a control.
uint32_t PixelAt(vcl::TWinControl* c, int x, int y) {
  // The picture is of the top-level window, frame included. The point is therefore taken to the
  // screen and then made relative to that window: with the window at (100, 100), screen point
  // (120, 130) is column 20 of row 30.
  win::HWND root = win::GetAncestor(c->Handle(), win::GA_ROOT);
  auto s = win::GetWindowPicture(root);
  win::POINT p{x, y};
  win::ClientToScreen(c->Handle(), &p);
  win::RECT r;
  win::GetWindowRect(root, &r);
  return s->pixels[size_t(p.y - r.top) * size_t(s->width) + size_t(p.x - r.left)] & 0xFFFFFF;
}
uint32_t Rgb(vcl::TColor c) {
  // A COLORREF keeps red in the lowest byte and the picture keeps it in the third, so red and blue
  // change places: 0x0000FF becomes 0xFF0000. System colours are resolved first.
  win::COLORREF v = vcl::ColorToRGB(c);
  return (uint32_t(win::GetRValue(v)) << 16) | (uint32_t(win::GetGValue(v)) << 8) | win::GetBValue(v);
}

TEST_F(EditTest, ColoursOfEachStateInEachLook) {
  struct Case {
    int look;
    bool enabled, readOnly;
    TBorderStyle border;
    // A frame of clNone means that the expected colour is worked out in the loop from the state.
    vcl::TColor back, frame;
  };
  for (const Case& c : {Case{1, true, false, bsSingle, vcl::clNone, 0xB99D7F}, Case{1, true, true, bsSingle, vcl::clNone, 0xB99D7F},
                        Case{1, false, false, bsSingle, vcl::clNone, vcl::clNone}, Case{1, true, false, bsNone, vcl::clNone, vcl::clNone},
                        Case{0, true, true, bsSingle, vcl::clNone, vcl::clNone}, Case{0, false, false, bsSingle, vcl::clNone, vcl::clNone}}) {
    LookScope look(c.look);
    Build();
    edit->SetText("");
    edit->SetReadOnly(c.readOnly);
    edit->SetBorderStyle(c.border);
    edit->SetEnabled(c.enabled);
    // Moves the focus away, so that no caret or selection of the edit can disturb the pixels.
    other->SetFocus();
    win::input::Pump();
    // Only look 1 greys the background of a read-only or disabled edit; in look 0 both keep the
    // window colour.
    vcl::TColor back = c.look == 1 && (c.readOnly || !c.enabled) ? XPColorDisabled : XPColorWindow;
    // An enabled edit with a border uses the colour given in the case, a disabled one
    // XPColorBorder. Without a border the edge pixel is plain background.
    vcl::TColor frame = c.frame == vcl::clNone ? (c.enabled ? back : XPColorBorder) : c.frame;
    if (c.border == bsNone) frame = back;
    EXPECT_EQ(PixelAt(edit, 10, 10), Rgb(back)) << c.look << c.enabled << c.readOnly;
    if (c.look == 1) {
      EXPECT_EQ(PixelAt(edit, 0, 5), Rgb(frame)) << c.enabled << c.readOnly << int(c.border);
    }
  }
}

TEST_F(EditTest, TextAndSelectionShowOnlyWhereTheyShould) {
  LookScope look(1);
  Build();
  edit->SetText("abc");
  edit->SetSelStart(0);
  edit->SetSelLength(2);
  win::input::Pump();
  // a character is a box from the cell's top to its baseline; the descent below shows the background
  int x = CharX(0) + 2, box = edit->BorderWidth() + edit->Margin() + 4, below = box + 7;
  // The selection covers "a" and "b". The box of "a" shows the text colour, and the rows under its
  // baseline show the selection bar.
  EXPECT_EQ(PixelAt(edit, x, box), Rgb(XPColorSelectionText));
  EXPECT_EQ(PixelAt(edit, x, below), Rgb(XPColorSelection));
  EXPECT_EQ(PixelAt(edit, CharX(2) + 2, box), 0u);  // "c": black on white
  EXPECT_EQ(PixelAt(edit, CharX(2) + 2, below), Rgb(XPColorWindow));
  other->SetFocus();
  win::input::Pump();
  EXPECT_EQ(PixelAt(edit, x, box), 0u);  // hidden while unfocused
  EXPECT_EQ(PixelAt(edit, x, below), Rgb(XPColorWindow));
  // With HideSelection off the selection shows although the focus is elsewhere, and even while the
  // edit is disabled.
  edit->SetHideSelection(false);
  edit->SetEnabled(false);
  win::input::Pump();
  EXPECT_EQ(PixelAt(edit, x, box), Rgb(XPColorDisabled));  // inverted: the background colour as text
  EXPECT_EQ(PixelAt(edit, x, below), Rgb(XPColorBorder));
  EXPECT_EQ(PixelAt(edit, CharX(2) + 2, box), Rgb(XPColorBorder));
}

}  // namespace

namespace {

TEST_F(EditTest, ThemedEditPaintsEveryPixelUpToItsText) {
  LookScope look(2);
  Build();
  edit->SetText("abc");
  other->SetFocus();
  win::input::Pump();
  // something else drew over the edit; a repaint of part of it must cover that part whole
  win::HDC dc = win::GetDC(edit->Handle());
  win::HBRUSH red = win::CreateSolidBrush(win::RGB(255, 0, 0));
  win::RECT all{0, 0, edit->Width(), edit->Height()};
  // Red stands for foreign drawing; any red left after the repaint marks a pixel that no painting
  // step covered.
  win::FillRect(dc, &all, red);
  win::DeleteObject(red);
  win::ReleaseDC(edit->Handle(), dc);
  // The strip lies to the right of "abc", whose three characters take 18 pixels, so no glyph can
  // hide a gap in the background.
  win::RECT part{40, 0, 60, edit->Height()};
  win::InvalidateRect(edit->Handle(), &part, win::FALSE);
  win::input::Pump();
  // Column 50 is the middle of the strip, and it is checked over the full height, borders
  // included.
  for (int y = 0; y < edit->Height(); ++y) EXPECT_NE(PixelAt(edit, 50, y), 0xFF0000u) << y;
}

}  // namespace

namespace {

TEST_F(EditTest, ModifiedProtocolComparesWithTheStoredText) {
  edit->SetText("kept");
  edit->Perform(XPM_MODIFIED, 2);  // stores "kept"
  // The question compares the current text with the stored one, so storing alone already makes the
  // answer 0.
  EXPECT_EQ(edit->Perform(XPM_MODIFIED, 1), 0);
  Typed("!");
  EXPECT_EQ(edit->Perform(XPM_MODIFIED, 1), 1);
  Press({win::VK_BACK});
  EXPECT_EQ(edit->Perform(XPM_MODIFIED, 1), 0);  // back to the stored text
  // The two answers differ on purpose: typing and then deleting a character restores the text but
  // does not clear Modified.
  EXPECT_TRUE(edit->Modified);                     // while Modified only says that the user changed it
}

}  // namespace
