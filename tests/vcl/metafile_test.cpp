// TMetafile, TMetafileCanvas and TClipboard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "vcl/clipbrd.h"
#include "vcl/exceptions.h"
#include "vcl/metafile.h"
#include "win/user32.h"

namespace {

namespace fs = std::filesystem;

// A metafile of one rectangle, recorded through a canvas.
void Record(vcl::TMetafile& m, int right) {
  // The recording is handed to the metafile when the canvas is destroyed, so it is complete once
  // this function returns.
  vcl::TMetafileCanvas canvas(&m, nullptr);
  win::Rectangle(canvas.Handle(), 0, 0, right, 100);
}

TEST(Metafile, CanvasRecordsAndClipboardCarriesACopy) {
  vcl::TMetafile m;
  EXPECT_TRUE(m.Empty());
  Record(m, 200);
  ASSERT_FALSE(m.Empty());
  EXPECT_EQ(m.RecordCount(), 3);  // header, rectangle, end
  // The size in millimetres comes from the recorded frame, so a non-zero width shows that the
  // header was filled in.
  EXPECT_GT(m.MMWidth(), 0);

  vcl::Clipboard()->Assign(&m);
  EXPECT_TRUE(vcl::Clipboard()->HasFormat(win::CF_ENHMETAFILE));
  vcl::TMetafile back;
  back.Assign(vcl::Clipboard());
  ASSERT_FALSE(back.Empty());
  // Different handles but equal sizes: the picture went through the clipboard as a copy, not as a
  // shared handle.
  EXPECT_NE(back.Handle(), m.Handle());
  EXPECT_EQ(back.MMWidth(), m.MMWidth());
  // the clipboard keeps its own: clearing it leaves both objects whole
  vcl::Clipboard()->Clear();
  EXPECT_EQ(back.RecordCount(), 3);
  EXPECT_EQ(m.RecordCount(), 3);
}

TEST(Metafile, AClipboardWithoutAMetafileCannotBeAssigned) {
  vcl::Clipboard()->Clear();
  vcl::TMetafile m;
  // Gives the object a picture to lose, so the check after the failed Assign means something.
  Record(m, 10);
  try {
    m.Assign(vcl::Clipboard());
    ADD_FAILURE() << "assigned from an empty clipboard";
  } catch (const vcl::EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Unsupported clipboard format");
  }
  EXPECT_FALSE(m.Empty());  // what it held is kept
  // A clipboard that holds text instead of nothing must be refused in the same way, and its text
  // must survive the attempt.
  vcl::Clipboard()->SetAsText("text only");
  EXPECT_THROW(m.Assign(vcl::Clipboard()), vcl::EInvalidGraphic);
  EXPECT_EQ(vcl::Clipboard()->AsText(), "text only");
  vcl::Clipboard()->Clear();
}

TEST(Metafile, DrawsOntoACanvasAndIsAPictureFormat) {
  // The extension is looked up without its dot.
  EXPECT_EQ(vcl::TPicture::GraphicClassForExtension("emf"), vcl::TMetafile::StaticClass());
  vcl::TMetafile m;
  {
    // The inner scope ends the recording before m is drawn below.
    vcl::TMetafileCanvas canvas(&m, nullptr);
    win::SelectObject(canvas.Handle(), win::GetStockObject(win::BLACK_BRUSH));
    win::Rectangle(canvas.Handle(), 0, 0, 50, 50);
  }
  vcl::TBitmap b;
  b.SetSize(100, 100);
  b.Canvas()->FillRect(vcl::Rect(0, 0, 100, 100));
  m.Draw(b.Canvas(), vcl::Rect(0, 0, 100, 100));
  // The square was recorded as 50 by 50, so pixel (60, 60) is black only if the picture was scaled
  // up to the 100 by 100 target.
  EXPECT_EQ(b.Canvas()->Pixels(60, 60), 0u);  // the square, stretched over the rectangle
  EXPECT_GT(m.Width(), 40);
  // The size of a metafile follows from its recording, so setting it raises an exception.
  EXPECT_THROW(m.SetWidth(10), vcl::EInvalidGraphicOperation);
}

TEST(Metafile, FilesAndDamagedData) {
  const fs::path dir = fs::temp_directory_path() / ("cb_vcl_emf_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  vcl::TMetafile m;
  Record(m, 300);
  m.SaveToFile((dir / "a.emf").string());
  vcl::TMetafile read;
  read.LoadFromFile((dir / "a.emf").string());
  EXPECT_EQ(read.MMWidth(), m.MMWidth());

  // a cut file is refused and the object keeps its picture
  const auto size = fs::file_size(dir / "a.emf");
  // Losing the last 12 bytes leaves the header announcing more data than the file holds.
  fs::resize_file(dir / "a.emf", size - 12);
  EXPECT_THROW(read.LoadFromFile((dir / "a.emf").string()), vcl::EInvalidGraphic);
  // Still header, rectangle and end, as loaded before the file was cut.
  EXPECT_EQ(read.RecordCount(), 3);
  // The text is padded past 100 bytes, so the refusal rests on the content and not merely on a
  // very short file.
  std::ofstream(dir / "b.emf") << "not a metafile at all, not even close to one; " << std::string(100, 'x');
  EXPECT_THROW(read.LoadFromFile((dir / "b.emf").string()), vcl::EInvalidGraphic);
  // A file that can't be opened raises the stream error, distinct from the error for bad content.
  EXPECT_THROW(read.LoadFromFile((dir / "missing.emf").string()), vcl::EFOpenError);
  fs::remove_all(dir);
}

}  // namespace
