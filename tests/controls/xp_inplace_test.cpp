// In-place editors in a grid-like host: the host places the editor over a cell, hands the value
// over, and takes it back on Enter or drops it on Escape; read-only cells, change events,
// "modified", the classic geometry in every look, and the drawing of cells not being edited.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_dib.h"
#include "test_input.h"
#include "vcl/clipbrd.h"
#include "vcl/forms.h"
#include "win/input.h"
#include "win/user_imm.h"
#include "xp_inplace.h"
#include "xp_inplace_combo.h"

using namespace ctl;
using namespace vcl;
using ctltest::LookScope;

namespace {

constexpr int kCellW = 150, kCellH = 22;

// A small grid: each column has one editor, shown over the cell being edited.
class TTestGrid : public TXPCustomControl {
  VCL_CLASS(TTestGrid, TXPCustomControl)
 public:
  struct Cell {
    std::u16string value;
    bool readOnly = false;
  };
  std::vector<std::vector<Cell>> cells;  // [row][col]
  // The same objects as in editors, seen through another base: controls places, shows and focuses
  // them, editors exchanges values. The column is the index in both, so they must grow together.
  std::vector<TWinControl*> controls;
  std::vector<TXPInplaceEditor*> editors;
  // Both are -1 while no cell is being edited; Edit and Finish change them as a pair.
  int editCol = -1, editRow = -1;
  // hostChanges counts the editors' change events to the host. commits counts values taken back,
  // cancels counts edits dropped; leaving an unchanged cell with Enter raises neither.
  int hostChanges = 0, commits = 0, cancels = 0;

  using TXPCustomControl::TXPCustomControl;

  // The order of the calls gives the column numbers. The editor is owned by the grid and stays
  // hidden until Edit puts it over a cell.
  template <class E>
  E* AddColumn() {
    auto* e = new E(this);
    e->SetParent(this);
    e->SetVisible(false);
    // Setting key to 0 uses the key up, so the control does not handle it as well. Ctrl+Enter
    // passes through because the button editor takes it as a click.
    e->OnKeyDown = [this](TObject*, win::WORD& key, TShiftState shift) {
      if (key == win::VK_RETURN && !shift.Contains(ssCtrl)) Finish(true), key = 0;
      else if (key == win::VK_ESCAPE) Finish(false), key = 0;
    };
    controls.push_back(e);
    editors.push_back(e);
    return e;
  }
  TRect CellRect(int col, int row) const {
    return Rect(col * kCellW, row * kCellH, (col + 1) * kCellW, (row + 1) * kCellH);
  }
  // Opens the column's editor over one cell; an edit that is still open has to end through Finish
  // first. Handing the value over is not a change: the tests count no event for it, although the
  // handler is already set, and it works with the editor read-only.
  void Edit(int col, int row) {
    editCol = col, editRow = row;
    Cell& c = cells[size_t(row)][size_t(col)];
    TXPInplaceEditor* e = editors[size_t(col)];
    e->SetInplaceReadOnly(c.readOnly);
    e->OnInplaceChange = [this](TObject*) { ++hostChanges; };
    e->SetInplaceText(c.value);
    TRect r = CellRect(col, row);
    // Leaves the cell's first pixel column and row free. Column 1, row 2 is the cell 150, 44 to
    // 300, 66, and its editor gets left 151, top 45, width 149 and height 21.
    controls[size_t(col)]->SetBounds(r.left + 1, r.top + 1, r.Width() - 1, r.Height() - 1);
    // Showing comes before focusing, as a hidden window cannot take the focus.
    controls[size_t(col)]->SetVisible(true);
    controls[size_t(col)]->SetFocus();
    // With everything selected, the first typed character replaces the old value.
    e->InplaceSelectAll();
    Invalidate();
  }
  // Takes the value back or drops it, then hides the editor and returns the focus to the grid.
  // Without an open edit it does nothing, so a second call is harmless to the counters.
  void Finish(bool commit) {
    if (editCol < 0) return;
    TXPInplaceEditor* e = editors[size_t(editCol)];
    // Enter on text equal to the handed value stores nothing and is not counted as a commit, but
    // still closes the editor.
    if (commit && e->InplaceModified()) {
      cells[size_t(editRow)][size_t(editCol)].value = e->GetInplaceText();
      ++commits;
    } else if (!commit) {
      ++cancels;
    }
    // Needs the column, so it comes before the reset in the next line.
    controls[size_t(editCol)]->SetVisible(false);
    editCol = editRow = -1;
    SetFocus();
    Invalidate();
  }

 protected:
  void Paint() override {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clWindow);
    c->FillRect(ClientRect());
    for (size_t row = 0; row < cells.size(); ++row)
      for (size_t col = 0; col < cells[row].size(); ++col) {
        TRect r = CellRect(int(col), int(row));
        c->Pen()->SetColor(clBtnShadow);
        c->MoveTo(r.left, r.bottom - 1);
        c->LineTo(r.right - 1, r.bottom - 1);
        // LineTo leaves out its end point, so going to top - 1 is what colours the pixel at top.
        c->LineTo(r.right - 1, r.top - 1);
        // The editor window covers this cell and paints it.
        if (int(col) == editCol && int(row) == editRow) continue;
        TXPCellViewData view;
        view.Font = Font();
        // The view tells the editor how to draw a cell without being placed there. Read-only cells
        // are shown on the button face.
        view.LeftIndent = 2;
        view.VertAlignment = 1;
        view.BrushColor = cells[row][col].readOnly ? clBtnFace : clWindow;
        // The rectangle stops one pixel short at the right and bottom, which keeps the grid lines
        // just drawn.
        editors[col]->DrawCell(c->Handle(), Rect(r.left, r.top, r.right - 1, r.bottom - 1), false, view,
                               cells[row][col].value);
      }
  }
};

// Owns the form; the form owns the grid and the grid its editors, so the plain pointers are valid
// as long as form is. The event handlers hold this, so the object has to stay where it was built.
struct GridHost {
  std::unique_ptr<TForm> form;
  TTestGrid* grid = nullptr;
  TXPDXEdit* edit = nullptr;
  TXPDXCustomButtonEdit* button = nullptr;
  TXPDXCombobox* combo = nullptr;
  // ownChanges counts the editors' own OnChange, to be compared with hostChanges of the grid.
  int ownChanges = 0, buttonClicks = 0, selects = 0;

  // The pixel tests want the fixed test font; the picture test passes false to keep the form's own
  // font.
  void Build(bool testFont = true) {
    form.reset(CreateFormNew<TForm>(nullptr));
    form->SetBounds(100, 100, 3 * kCellW + 40, 3 * kCellH + 60);
    if (testFont) form->Font()->SetName("CB Test Fixed");
    form->Font()->SetHeight(-13);
    grid = new TTestGrid(form.get());
    grid->SetParent(form.get());
    grid->SetTabStop(true);
    grid->SetBounds(10, 10, 3 * kCellW, 3 * kCellH);
    edit = grid->AddColumn<TXPDXEdit>();
    button = grid->AddColumn<TXPDXCustomButtonEdit>();
    edit->OnChange = [this](TObject*) { ++ownChanges; };
    button->OnChange = [this](TObject*) { ++ownChanges; };
    button->OnButtonClick = [this](TObject*) { ++buttonClicks; };
    combo = grid->AddColumn<TXPDXCombobox>();
    // The list takes single-byte strings, so the umlaut is the Windows-1252 byte E4, while the
    // cells hold UTF-16.
    for (const char* item : {"Imperial", "Metric", "Sch\xE4tzung"}) combo->Items()->Add(item);
    combo->OnChange = [this](TObject*) { ++ownChanges; };
    combo->OnSelect = [this](TObject*) { ++selects; };
    // The tests count on these rows: 0 has values to edit, 1 is read-only and 2 is empty.
    grid->cells = {{{u"L\u00E4nge"}, {u"C:\\Zeichnung"}, {u"Metric"}},
                   {{u"Fl\u00E4che", true}, {u"gesperrt", true}, {u"Imperial", true}},
                   {{u""}, {u""}, {u""}}};
    form->Show();
    grid->SetFocus();
    win::input::Pump();
  }
  // Hides the window while the grid and the counters still exist; the form itself is deleted
  // afterwards with its pointer.
  ~GridHost() {
    if (form) form->Hide();
  }
  // The casts give the branches one common type, which the conditional operator needs.
  TCustomXPEdit* Editor(int col) {
    return col == 0 ? static_cast<TCustomXPEdit*>(edit) : col == 1 ? static_cast<TCustomXPEdit*>(button) : combo;
  }
};

// Deriving from GridHost lets the tests use its members directly. The picture test builds a
// GridHost of its own for each look instead.
struct InplaceGrid : ::testing::Test, GridHost {
  void SetUp() override { Build(); }
};

TEST_F(InplaceGrid, WideTextIsEditedByInputCommittedAndCancelled) {
  // Needed for ImeResult below, and switched off again at the end for the tests that follow.
  win::imm::SetEnabled(true);
  for (int col = 0; col < 3; ++col) {
    SCOPED_TRACE(col);
    // The loop shares one grid among the three editors, so the counters start again for each
    // column.
    grid->hostChanges = ownChanges = grid->commits = grid->cancels = 0;
    grid->Edit(col, 2);
    ASSERT_TRUE(Editor(col)->Focused());
    win::input::TypeW(u"\u00E4\u20AC ");
    win::input::Pump();
    // outside Windows-1252 (Greek, Cyrillic, Chinese): through the input method, as the keys of
    // an ANSI window give '?' for them
    win::input::ImeResult(u"\u03A9\u0416\u4E2D");
    win::input::Pump();
    EXPECT_EQ(Editor(col)->GetWideText(), u"\u00E4\u20AC \u03A9\u0416\u4E2D");
    // every change reaches both the editor's own event and the host's
    EXPECT_EQ(grid->hostChanges, 4);
    EXPECT_EQ(ownChanges, 4);
    win::input::Key(win::VK_RETURN);
    win::input::Pump();
    EXPECT_EQ(grid->commits, 1);
    EXPECT_EQ(grid->cells[2][size_t(col)].value, u"\u00E4\u20AC \u03A9\u0416\u4E2D");
    EXPECT_FALSE(Editor(col)->Visible());

    // the selected value is replaced, then Escape drops the edit
    std::u16string before = grid->cells[0][size_t(col)].value;
    grid->Edit(col, 0);
    // Replaces the whole value, because Edit selected it.
    win::input::ImeResult(u"\u0150");
    win::input::Pump();
    EXPECT_EQ(Editor(col)->GetWideText(), u"\u0150");
    EXPECT_TRUE(grid->editors[size_t(col)]->InplaceModified());
    win::input::Key(win::VK_ESCAPE);
    win::input::Pump();
    EXPECT_EQ(grid->cancels, 1);
    // Escape must leave the stored value alone even though the editor's text was modified.
    EXPECT_EQ(grid->cells[0][size_t(col)].value, before);
  }
  win::imm::SetEnabled(false);
}

TEST_F(InplaceGrid, ReadOnlyCellsAreNotEdited) {
  // Gives Ctrl+V something to paste; with an empty clipboard the unchanged text would prove
  // nothing.
  vcl::Clipboard()->SetAsText("pasted");
  for (int col = 0; col < 3; ++col) {
    SCOPED_TRACE(col);
    grid->hostChanges = ownChanges = 0;
    std::u16string before = grid->cells[1][size_t(col)].value;
    grid->Edit(col, 1);
    EXPECT_TRUE(Editor(col)->ReadOnly());
    // Tries the separate ways into the text: letters, both delete keys, paste and cut.
    win::input::Type("xy");
    win::input::Key(win::VK_BACK);
    win::input::Key(win::VK_DELETE);
    win::input::Keys({win::VK_CONTROL, 'V'});
    win::input::Keys({win::VK_CONTROL, 'X'});
    win::input::Pump();
    EXPECT_EQ(Editor(col)->GetWideText(), before);
    EXPECT_EQ(grid->hostChanges, 0);
    EXPECT_EQ(ownChanges, 0);
    EXPECT_FALSE(grid->editors[size_t(col)]->InplaceModified());
    // Enter still closes the read-only cell, but there is nothing modified to take back.
    win::input::Key(win::VK_RETURN);
    win::input::Pump();
    EXPECT_EQ(grid->commits, 0);
    // the same editor edits the next cell that is not read-only
    grid->Edit(col, 0);
    EXPECT_FALSE(Editor(col)->ReadOnly());
    win::input::Key(win::VK_ESCAPE);
    win::input::Pump();
  }
}

TEST_F(InplaceGrid, ModifiedMeansTheTextDiffersFromTheHandedValue) {
  grid->Edit(0, 0);
  EXPECT_FALSE(edit->InplaceModified());
  // Drops the selection made by Edit, so that the letter is added to the value instead of
  // replacing it.
  win::input::Key(win::VK_END);
  win::input::Type("s");
  win::input::Pump();
  EXPECT_TRUE(edit->InplaceModified());
  win::input::Key(win::VK_BACK);
  win::input::Pump();
  EXPECT_FALSE(edit->InplaceModified());  // typed and taken back: the same text
  // The two events stay counted even though the text ended where it began: modified compares
  // texts, it is not a flag set by the events.
  EXPECT_EQ(ownChanges, 2);
  win::input::Key(win::VK_RETURN);
  win::input::Pump();
  EXPECT_EQ(grid->commits, 0);
  // an empty value handed over, and left empty, is no change either
  grid->Edit(0, 2);
  EXPECT_FALSE(edit->InplaceModified());
  // The same answer asked for by message.
  EXPECT_EQ(edit->Perform(XPM_MODIFIED, 1, 0), 0);
}

TEST_F(InplaceGrid, CtrlEnterClicksTheButtonEvenWhenItIsNotShown) {
  grid->Edit(1, 0);
  EXPECT_EQ(button->GetButtonGlyph(button->Button()), GetEllipsisGlyph());
  win::input::Keys({win::VK_CONTROL, win::VK_RETURN});
  win::input::Pump();
  EXPECT_EQ(buttonClicks, 1);
  // The click must not depend on the button being there, so the count has to go from 1 to 2.
  button->SetShowButton(false);
  win::input::Keys({win::VK_CONTROL, win::VK_RETURN});
  win::input::Pump();
  EXPECT_EQ(buttonClicks, 2);
  EXPECT_TRUE(button->Visible());  // Ctrl+Enter is not the host's Enter
}

TEST(InplaceEdit, ClassicGeometryWithoutAFrameInEveryLook) {
  for (int look = 0; look < 3; ++look) {
    SCOPED_TRACE(look);
    LookScope scope(look);
    std::unique_ptr<TForm> form(CreateFormNew<TForm>(nullptr));
    form->Font()->SetName("CB Test Fixed");
    form->Font()->SetHeight(-16);
    auto* e = new TXPDXEdit(form.get());
    e->SetParent(form.get());
    form->Show();
    // The window style can be read only once the window exists.
    e->HandleNeeded();
    EXPECT_EQ(e->BorderStyle(), ctl::bsNone);
    EXPECT_EQ(e->BorderWidth(), 0);
    EXPECT_EQ(e->Margin(), 1);
    EXPECT_EQ(win::GetWindowLongA(e->Handle(), win::GWL_EXSTYLE) & win::WS_EX_CLIENTEDGE, 0);
    TRect r;
    e->GetTextRect(r);
    // One pixel of margin is left at the bottom, matching the Margin of 1 checked above.
    EXPECT_EQ(r.bottom, e->ClientHeight() - 1);  // no 2-pixel strip above the bottom margin
    // letters go in: no numeric filter
    e->SetFocus();
    win::input::Type("ab12");
    win::input::Pump();
    EXPECT_EQ(e->GetWideText(), u"ab12");
    // transparent, but never on the transparent edits' repaint hook
    e->SetTransparent(true);
    EXPECT_TRUE(e->Transparent());
    // The list may not have been created yet; a null list also means the editor is not on it.
    EXPECT_TRUE(!TransparentEditList ||
                std::find(TransparentEditList->begin(), TransparentEditList->end(), e) == TransparentEditList->end());
    form->Hide();
  }
}

TEST(InplaceEdit, CellsAreDrawnAndMeasuredFromTheViewData) {
  ctltest::Dib dib(100, 40);
  TFont font;
  font.SetName("CB Test Fixed");
  font.SetHeight(-16);
  // Has no owner and no parent: drawing a cell works from the view data and the given device
  // context alone.
  TXPDXEdit e(nullptr);
  // The text is two boxes of 8 pixels, so its ink covers 16 columns and ends 15 after it starts.
  // Without inset, right alignment gives 100 - 1 - 4 - 1 - 16 = 78 to 93. With inset the indents
  // do not count: left starts at 2 although LeftIndent is 3, and the centre gives 2 + 40 = 42.
  struct Case {
    TAlignment align;
    bool inset;
    int firstInk, lastInk;  // columns of the two-character text's ink
  } cases[] = {
      {taLeftJustify, false, 1 + 3, 1 + 3 + 15},   // 1 + left indent 3
      {taLeftJustify, true, 2, 2 + 15},
      {taRightJustify, false, 100 - 1 - 4 - 1 - 16, 100 - 1 - 4 - 1 - 16 + 15},  // right indent 4, one more
      {taCenter, true, 2 + (96 - 16) / 2, 2 + (96 - 16) / 2 + 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.align) * 10 + c.inset);
    TXPCellViewData v;
    v.Font = &font;
    v.Alignment = c.align;
    v.Inset = c.inset;
    v.LeftIndent = 3, v.RightIndent = 4;
    // White behind black text, so that a pixel value of 0 in the scan below means ink.
    v.BrushColor = clWhite, v.TextColor = clBlack;
    ASSERT_TRUE(e.DrawCell(dib.dc, Rect(0, 0, 100, 40), false, v, u"\u0416\u4E2D"));
    // The view is also a result: DrawCell writes the measured lengths and heights back into it.
    EXPECT_EQ(v.TextLength, 2);
    int first = -1, last = -1;
    // Columns are the outer loop, so the first hit is the leftmost ink and the last hit the
    // rightmost.
    for (int x = 0; x < 100; ++x)
      for (int y = 0; y < 40; ++y)
        if (dib.At(x, y) == 0) {
          if (first < 0) first = x;
          last = x;
        }
    EXPECT_EQ(first, c.firstInk);
    EXPECT_EQ(last - (c.lastInk - c.firstInk), first);  // two 8-wide boxes, advance 8
  }
  // measuring draws nothing and reports the height
  TXPCellViewData m;
  m.Font = &font;
  m.Measuring = true;
  m.MultiLine = true;
  m.TopIndent = 1;
  // A colour the drawing would not produce, so a pixel that is still green shows nothing was
  // painted there.
  dib.Fill(0x00FF00);
  ASSERT_TRUE(e.DrawCell(dib.dc, Rect(0, 0, 100, 40), false, m, u"a\r\nb"));
  // Two lines of 16 are 32, and the reported height is 3 less.
  EXPECT_EQ(m.TextHeight, 32 - 1 - 2);
  EXPECT_EQ(m.LineHeight, 16);
  EXPECT_EQ(dib.At(5, 5), 0x00FF00u);
  // the host draws the cell itself while editing: the editor's own paint draws nothing
  m.HostDrawsCell = true;
  m.Measuring = false;
  EXPECT_FALSE(e.DrawCell(dib.dc, Rect(0, 0, 100, 40), true, m, u"x"));
  EXPECT_EQ(dib.At(5, 5), 0x00FF00u);
}

TEST(InplaceEdit, PicturesOfTheEditorsOpenInTheThreeLooks) {
  for (int look = 0; look < 3; ++look) {
    LookScope scope(look);
    win::imm::SetEnabled(true);
    // Built inside the LookScope so the controls are created in that look, and destroyed before
    // the scope ends.
    GridHost g;
    g.Build(false);
    g.grid->Edit(0, 0);
    // Moves behind the selected value, so the next text is appended; the value checked after Enter
    // contains both parts.
    win::input::Key(win::VK_END);
    win::input::Pump();
    win::input::ImeResult(u" \u03A9\u0416");
    win::input::Pump();
    std::string dir = ctltest::PictureDir() + "/inplace_edit_look" + std::to_string(look) + ".png";
    g.form->Repaint();
    EXPECT_TRUE(win::SaveWindowPNG(g.form->Handle(), dir));
    win::input::Key(win::VK_RETURN);
    win::input::Pump();
    EXPECT_EQ(g.grid->cells[0][0].value, u"L\u00E4nge \u03A9\u0416");
    g.grid->Edit(2, 0);
    // Alt+Down opens the list.
    win::input::Keys({win::VK_MENU, win::VK_DOWN});
    win::input::Pump();
    ASSERT_TRUE(g.combo->DroppedDown());
    // three items show without a bar: the list's height counts its own frame in every look
    EXPECT_FALSE(g.combo->PopupList()->VertScrollBar()->Visible());
    win::input::Key(win::VK_DOWN);
    win::input::Pump();
    win::RECT screen{0, 0, 0, 0};
    win::GetWindowRect(g.form->Handle(), &screen);
    // The list is a window of its own that can hang below the form, so the picture is taken from
    // the screen, with 80 more pixels at the bottom.
    screen.bottom += 80;
    EXPECT_TRUE(win::SaveScreenPNG(screen, ctltest::PictureDir() + "/inplace_combo_look" + std::to_string(look) + ".png"));
    // The first Escape closes the list and the second one leaves the cell.
    win::input::Key(win::VK_ESCAPE);
    win::input::Pump();
    win::input::Key(win::VK_ESCAPE);
    win::input::Pump();
    g.grid->Edit(1, 0);
    win::input::Pump();
    ASSERT_TRUE(g.button->Visible());
    g.form->Repaint();
    EXPECT_TRUE(win::SaveWindowPNG(g.form->Handle(),
                                   ctltest::PictureDir() + "/inplace_button_edit_look" + std::to_string(look) + ".png"));
    win::imm::SetEnabled(false);
  }
}

TEST_F(InplaceGrid, TheComboChoosesFromItsListAndTheHostTakesIt) {
  grid->Edit(2, 2);
  win::input::Keys({win::VK_MENU, win::VK_DOWN});
  win::input::Pump();
  ASSERT_TRUE(combo->DroppedDown());
  // the list drops below the cell, at its left, moved up by the edge and one pixel
  TPoint below = combo->ClientToScreen(Point(0, combo->Height()));
  win::RECT lr;
  win::GetWindowRect(combo->PopupList()->Handle(), &lr);
  EXPECT_EQ(lr.left, below.x);
  EXPECT_EQ(lr.top, below.y - win::GetSystemMetrics(win::SM_CYEDGE) - 1);
  // The list is exactly its two borders and three rows high, so the items fit without a scroll
  // bar.
  EXPECT_EQ(lr.bottom - lr.top, 2 * win::GetSystemMetrics(win::SM_CYBORDER) + 3 * combo->PopupList()->ActualItemHeight());
  // The value is empty, so the first Down goes to "Imperial" and the second to "Metric".
  win::input::Key(win::VK_DOWN);
  win::input::Key(win::VK_DOWN);
  // This Enter belongs to the open list: it takes the item and closes it. The host commits on the
  // next one.
  win::input::Key(win::VK_RETURN);
  win::input::Pump();
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->GetWideText(), u"Metric");
  EXPECT_GE(selects, 1);
  // The number of changes is left open, but both listeners must have seen the same ones.
  EXPECT_EQ(grid->hostChanges, ownChanges);
  EXPECT_GE(grid->hostChanges, 1);
  win::input::Key(win::VK_RETURN);
  win::input::Pump();
  EXPECT_EQ(grid->cells[2][2].value, u"Metric");
  EXPECT_EQ(grid->commits, 1);
}

TEST(InplaceCombo, TheListIsWidenedByEightAndCappedBeforeIt) {
  std::unique_ptr<TForm> form(CreateFormNew<TForm>(nullptr));
  form->SetBounds(50, 50, 600, 200);
  form->Font()->SetName("CB Test Fixed");
  form->Font()->SetHeight(-16);
  auto* c = new TXPDXCombobox(form.get());
  c->SetParent(form.get());
  c->SetBounds(10, 10, 120, 21);
  form->Show();
  c->HandleNeeded();
  EXPECT_EQ(c->Button()->Width(), XPScrollBarSize);
  // Measures the list by opening it, since its width is worked out for the items present at that
  // moment, and closes it again for the next case.
  auto listWidth = [&] {
    c->SetDroppedDown(true);
    win::RECT r;
    win::GetWindowRect(c->PopupList()->Handle(), &r);
    c->SetDroppedDown(false);
    return int(r.right - r.left);
  };
  for (int i = 0; i < 19; ++i) c->Items()->Add("Item " + std::to_string(i));
  c->Items()->Add(std::string(63, 'W'));  // 504 pixels
  // The 504 pixels of text are cut to 400 and the 8 are added after that. Capping last would give
  // 400.
  EXPECT_EQ(listWidth(), 408);
  c->Items()->Clear();
  c->Items()->Add("ab");  // 16 + 2 borders + 4, narrower than the combo
  // The combo's own width is the lower bound, and it is widened by 8 as well.
  EXPECT_EQ(listWidth(), 120 + 8);
  c->Items()->Clear();
  c->Items()->Add(std::string(20, 'x'));  // 160 wide text
  EXPECT_EQ(listWidth(), 160 + 2 * win::GetSystemMetrics(win::SM_CXBORDER) + 4 + 8);
  c->AutoDropWidth = false;
  // Without the automatic width the list is as wide as the combo, with no 8 added, even though the
  // 160 pixel item does not fit.
  EXPECT_EQ(listWidth(), 120);
  form->Hide();
}

TEST(InplaceCombo, SearchTextStartsAnewAfterHalfASecond) {
  // Time moves by PumpFor and not by the real clock, which makes the 499 and 500 millisecond
  // limits exact.
  ctltest::ManualClock clock;
  std::unique_ptr<TForm> form(CreateFormNew<TForm>(nullptr));
  auto* c = new TXPDXCombobox(form.get());
  c->SetParent(form.get());
  c->SetStyle(csDropDownList);
  for (const char* s : {"Alpha", "Beta", "Bravo", "Brbr"}) c->Items()->Add(s);
  form->Show();
  c->SetFocus();
  win::input::Pump();
  win::input::Type("b");
  win::input::Pump();
  // One millisecond under the limit, so "r" still extends the search to "br". "Bravo" comes before
  // "Brbr" in the list and wins.
  win::input::PumpFor(499);
  win::input::Type("r");
  win::input::Pump();
  EXPECT_EQ(c->SearchText(), u"br");
  EXPECT_EQ(c->GetWideText(), u"Bravo");
  // At exactly 500 the search starts again. Had it gone on, "bra" would have stayed on "Bravo";
  // reaching "Alpha" shows that it did not.
  win::input::PumpFor(500);
  win::input::Type("a");
  win::input::Pump();
  EXPECT_EQ(c->SearchText(), u"a");
  EXPECT_EQ(c->GetWideText(), u"Alpha");
  form->Hide();
}

TEST(InplaceCombo, ButtonsAreDrawnTheClassicWayInEveryLook) {
  for (int look = 0; look < 3; ++look) {
    SCOPED_TRACE(look);
    LookScope scope(look);
    std::unique_ptr<TForm> form(CreateFormNew<TForm>(nullptr));
    auto* c = new TXPDXCombobox(form.get());
    c->SetParent(form.get());
    c->SetBounds(10, 10, 120, 21);
    form->Show();
    c->Repaint();
    ctltest::Dib dib(c->Width(), c->Height());
    // Paints the combo with its button into the bitmap, so that single pixels can be compared.
    c->PaintTo(dib.dc, 0, 0);
    TXPEditButton* b = c->Button();
    // The width of the triangle's top edge, made odd so that it narrows to a single pixel. A
    // button 17 wide gives 7, and one 15 wide gives 6 and then 7.
    int a = (b->Width() - 3) / 2;
    if (a % 2 == 0) a += 1;
    int l = b->Left() + 2, r = b->Left() + b->Width() - 1;
    int t = b->Top() + 1, bt = b->Top() + b->Height() - 1;
    // Centres the triangle with whole-number division, and moves it up by one when the height
    // between t and bt is odd. For a button at 0, 0 of 17 by 21 this is x = (2 + 16 - 7) / 2 = 5
    // and y = (1 + 20 - 3) / 2 - 1 = 8.
    int x = (l + r - a) / 2, y = (t + bt - a / 2) / 2 - ((bt - t) % 2 ? 1 : 0);
    EXPECT_EQ(dib.At(b->Left(), b->Top() + 5), win::GetSysColor(win::COLOR_BTNFACE));  // the face column
    EXPECT_EQ(dib.At(b->Left() + 1, b->Top() + 5), win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(dib.At(x, y), win::GetSysColor(win::COLOR_BTNTEXT));  // the triangle's top edge
    EXPECT_EQ(dib.At(x + a / 2, y + a / 2), win::GetSysColor(win::COLOR_BTNTEXT));  // its tip
    // The pixel under the tip is button face again, so the triangle is not taller than a / 2 + 1
    // rows.
    EXPECT_EQ(dib.At(x + a / 2, y + a / 2 + 1), win::GetSysColor(win::COLOR_BTNFACE));
    form->Hide();
  }
}

}  // namespace
