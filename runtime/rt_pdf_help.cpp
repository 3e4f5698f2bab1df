/*
 * Opens a PDF at a page by starting the registered reader. OpenPdfAtPage finds the file, takes the
 * reader's command from the registry and derives a major version, which decides the route: below 6
 * the reader is started with the file alone, after a warning if another page than the first was
 * wanted; from 6 on the page goes into the command line and then into a DDE request. The warning
 * is a form built from a component description in code, and a registry value of the current user
 * remembers that it was switched off.
 */
#include "rt_pdf_help.h"

#include <cctype>
#include <memory>
#include <vector>

#include <vcl/extctrls.h>
#include <vcl/sysutils.h>
#include <win/advapi32.h>
#include <win/ddeml.h>
#include <win/kernel32.h>
#include <win/user32.h>
#include <win/winver.h>

#include "rt_form_description.h"
#include "rt_settings.h"
#include "rt_utils.h"

namespace rt {

namespace {

constexpr const char* kWarningSwitch = "EnableAcrobatVersionPopup";

// The default value of a key under the classes root; false when the key cannot be read.
bool ClassesRootDefault(const std::string& key, std::string& value) {
  win::HKEY h = nullptr;
  if (win::RegOpenKeyExA(win::HKEY_CLASSES_ROOT, key.c_str(), 0, win::KEY_READ, &h) != win::ERROR_SUCCESS) return false;
  char buffer[1024] = {};
  // One byte is held back, so the zeroed buffer stays terminated even if the stored string has no
  // terminator. A longer value makes the query fail; the result is then an empty value, still with
  // true, because the key itself could be opened.
  win::DWORD size = sizeof buffer - 1, type = 0;
  value.clear();
  if (win::RegQueryValueExA(h, nullptr, nullptr, &type, reinterpret_cast<win::BYTE*>(buffer), &size) ==
          win::ERROR_SUCCESS &&
      (type == win::REG_SZ || type == win::REG_EXPAND_SZ))
    value.assign(buffer, strnlen(buffer, size));
  win::RegCloseKey(h);
  return true;
}

bool ClassesRootKeyExists(const std::string& key) {
  win::HKEY h = nullptr;
  if (win::RegOpenKeyExA(win::HKEY_CLASSES_ROOT, key.c_str(), 0, win::KEY_READ, &h) != win::ERROR_SUCCESS) return false;
  win::RegCloseKey(h);
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Removes the option "/u" where it stands as a word of its own outside quotes; "/u" inside a
// path ("C:\Programs/uninstall") stays.
std::string RemoveUnloadOption(const std::string& command) {
  // Quotes are tracked so that blanks inside a quoted path do not make a "/u" there look like a
  // separate word. The blanks around a removed option stay: "r.exe /u /x" becomes "r.exe", two
  // blanks, "/x".
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < command.size(); ++i) {
    if (command[i] == '"') quoted = !quoted;
    if (!quoted && command.compare(i, 2, "/u") == 0 && (i == 0 || IsBlank(command[i - 1])) &&
        (i + 2 == command.size() || IsBlank(command[i + 2]))) {
      // Steps over the "u"; the loop's own increment then passes it.
      ++i;
      continue;
    }
    out += command[i];
  }
  return out;
}

}  // namespace

std::string GetPdfReaderCommand() {
  std::string command;
  // The file association is followed only when the first key cannot be opened: the default of
  // ".PDF" names a type, and that type's open command is read. A key that opens with an empty
  // default ends the search.
  if (!ClassesRootDefault("acrobat\\Shell\\Open\\Command", command)) {
    std::string type;
    if (!ClassesRootDefault(".PDF", type) || type.empty() ||
        !ClassesRootDefault(type + "\\Shell\\Open\\Command", command))
      command.clear();
  }
  // The quoted form has to go first; removing the bare %1 first would leave an empty pair of
  // quotes behind.
  command = vcl::StringReplace(command, "\"%1\"", "", vcl::rfReplaceAll);
  command = vcl::StringReplace(command, "%1", "", vcl::rfReplaceAll);
  return RemoveUnloadOption(command);
}

std::string GetPdfReaderProgram(const std::string& command) {
  if (!command.empty() && command[0] == '"') {
    size_t close = command.find('"', 1);
    // Without a closing quote, everything after the opening one counts as the program.
    return close == std::string::npos ? command.substr(1) : command.substr(1, close - 1);
  }
  // An unquoted program path may hold blanks: the shortest run of words naming a file, as the
  // system reads such a command line.
  const std::string text = vcl::TrimRight(command);
  // For "C:\My Docs\r.exe /x" the candidates are "C:\My" and then "C:\My Docs\r.exe"; the first
  // that exists as a file wins.
  for (size_t i = 0; i < text.size(); ++i)
    if (IsBlank(text[i]) && i > 0 && vcl::FileExists(text.substr(0, i))) return text.substr(0, i);
  return text;
}

std::string QuotePdfReaderProgram(const std::string& command) {
  if (command.empty() || command[0] == '"') return command;
  const std::string program = GetPdfReaderProgram(command);
  // Cutting by length works because the program of an unquoted command is a prefix of it: only the
  // right end was trimmed. "C:\a b\r.exe /x" becomes the quoted path followed by " /x".
  return "\"" + program + "\"" + command.substr(program.size());
}

uint64_t GetFileVersion(const std::string& file) {
  win::DWORD handle = 0;
  win::DWORD size = win::GetFileVersionInfoSizeA(file.c_str(), &handle);
  if (size == 0) {
    win::DWORD error = win::GetLastError();
    // These two errors give version 0 instead of an exception, which GetPdfReaderVersion later
    // turns into 4.
    if (error == 1812 || error == 1813) return 0;
    vcl::RaiseLastOSError(error);
  }
  std::vector<char> data(size);
  if (!win::GetFileVersionInfoA(file.c_str(), handle, size, data.data())) vcl::RaiseLastOSError();
  void* fixed = nullptr;
  win::UINT length = 0;
  // The returned pointer points into data, so the vector must live until the version has been
  // read.
  if (!win::VerQueryValueA(data.data(), "\\", &fixed, &length) || !fixed) vcl::RaiseLastOSError();
  const auto* info = static_cast<const win::VS_FIXEDFILEINFO*>(fixed);
  return (uint64_t(info->dwFileVersionMS) << 32) | info->dwFileVersionLS;
}

int GetFileMajorVersion(const std::string& file) { return int(GetFileVersion(file) >> 48); }

// Registered control classes are tried before the program file, so a version can come back even
// for an empty command; OpenPdfAtPage therefore tests the command as well. Among PDF.PdfCtrl.2 to
// 10 the lowest number present wins: with 5 and 6 registered the result is 5.
int GetPdfReaderVersion(const std::string& command) {
  if (ClassesRootKeyExists("AcroPDF.PDF.1")) return 7;
  if (ClassesRootKeyExists("PDF.PdfCtrl.1")) return 4;
  for (int n = 2; n <= 10; ++n)
    if (ClassesRootKeyExists("PDF.PdfCtrl." + std::to_string(n))) return n;
  // No program to ask (nothing registered, or a path that names no file): no reader.
  const std::string program = GetPdfReaderProgram(command);
  if (program.empty() || !vcl::FileExists(program)) return 0;
  const int major = GetFileMajorVersion(program);
  // 0 is kept for "no reader", so a program whose major version reads as 0 counts as 4 and takes
  // the route without a page.
  return major == 0 ? 4 : major;
}

namespace {
// DdeInitialize requires a callback; this client only sends a request and has nothing to answer.
win::HDDEDATA PdfDdeCallback(win::UINT, win::UINT, win::HCONV, win::HSZ, win::HSZ, win::HDDEDATA, win::ULONG_PTR,
                             win::ULONG_PTR) {
  return nullptr;
}
}  // namespace

bool SendPdfReaderDdeCommand(const std::string& command) {
  win::DWORD instance = 0;
  if (win::DdeInitializeA(&instance, &PdfDdeCallback, win::APPCLASS_STANDARD | win::APPCMD_CLIENTONLY, 0) !=
      win::DMLERR_NO_ERROR)
    return false;
  bool delivered = false;
  win::HSZ service = win::DdeCreateStringHandleA(instance, "acroview", win::CP_WINANSI);
  win::HSZ topic = win::DdeCreateStringHandleA(instance, "control", win::CP_WINANSI);
  win::CONVCONTEXT context{};
  context.cb = sizeof context;
  context.iCodePage = win::CP_WINANSI;
  if (win::HCONV conversation = win::DdeConnect(instance, service, topic, &context)) {
    std::vector<win::BYTE> data(command.begin(), command.end());
    data.push_back(0);
    // With TIMEOUT_ASYNC the call does not wait for the reader, so a nonzero result means that the
    // request went out, not that the page was turned.
    delivered = win::DdeClientTransaction(data.data(), win::DWORD(command.size()), conversation, nullptr,
                                          win::CF_TEXT, win::XTYP_EXECUTE, win::TIMEOUT_ASYNC, nullptr) != nullptr;
    win::DdeDisconnect(conversation);
  }
  // The string handles belong to this DDE instance and are freed before it is shut down.
  if (service) win::DdeFreeStringHandle(instance, service);
  if (topic) win::DdeFreeStringHandle(instance, topic);
  win::DdeUninitialize(instance);
  return delivered;
}

bool OpenPdfAtPage(const std::string& file, int page) {
  std::string path = file;
  if (!vcl::FileExists(path)) {
    // A file missing at the given path is looked for under the same name in the help folder.
    path = GetHelpFolder() + vcl::ExtractFileName(file);
    if (!vcl::FileExists(path)) return false;
  }
  const std::string command = GetPdfReaderCommand();
  const int version = GetPdfReaderVersion(command);
  if (command.empty() || version == 0) return false;
  const std::string program = QuotePdfReaderProgram(command);
  if (version < 6) {
    // The modal warning comes before the reader starts. Page 1 needs none, as no page request is
    // lost.
    if (page != 1) ShowAcrobatReaderWarning();
    // WinExec reports success with a value above 31.
    return win::WinExec((program + " \"" + path + "\"").c_str(), win::SW_SHOWNORMAL) >= 32;
  }
  // Page 5 gives "/a pagemode=bookmarks&page=5" before the quoted file. The DDE request below
  // counts from zero and asks for page 4.
  const std::string line = program + " /a pagemode=bookmarks&page=" + std::to_string(page) + " \"" + path + "\"";
  if (win::WinExec(line.c_str(), win::SW_SHOWNORMAL) < 32) return false;
  // The reader was started; the page is shown only when the request reaches it.
  return SendPdfReaderDdeCommand(vcl::Format("[DocGoTo(NULL, %d)]", page - 1));
}

// ---- the warning switch ----

bool IsAcrobatWarningEnabled() {
  win::HKEY h = nullptr;
  if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, GetFormsRegistryKey().c_str(), 0, win::KEY_READ, &h) !=
      win::ERROR_SUCCESS)
    return true;
  // The warning stays on unless a DWORD of 0 is stored; a missing value or one of another type
  // leaves it enabled.
  win::DWORD value = 1, size = sizeof value, type = 0;
  bool enabled = true;
  if (win::RegQueryValueExA(h, kWarningSwitch, nullptr, &type, reinterpret_cast<win::BYTE*>(&value), &size) ==
          win::ERROR_SUCCESS &&
      type == win::REG_DWORD)
    enabled = value != 0;
  win::RegCloseKey(h);
  return enabled;
}

void DisableAcrobatWarning() {
  win::HKEY h = nullptr;
  // Opens the key or creates it. If that fails, nothing is stored and the warning appears again
  // next time.
  if (win::RegCreateKeyExA(win::HKEY_CURRENT_USER, GetFormsRegistryKey().c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS,
                           nullptr, &h, nullptr) != win::ERROR_SUCCESS)
    return;
  const win::DWORD value = 0;
  win::RegSetValueExA(h, kWarningSwitch, 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&value), sizeof value);
  win::RegCloseKey(h);
}

void ShowAcrobatReaderWarning() {
  std::unique_ptr<TAcrobatReaderWarning> form(vcl::CreateForm<TAcrobatReaderWarning>(nullptr));
  if (!IsAcrobatWarningEnabled()) return;
  form->ShowModal();
  // The modal result is ignored, so a ticked box counts however the dialog was closed. It is read
  // while the form still exists.
  if (form->CheckBox1() && form->CheckBox1()->Checked()) DisableAcrobatWarning();
}

// ---- the warning form ----

namespace {

using namespace desc;

// The names "Image1" and "CheckBox1" are looked up by FindComponent in the form's methods and must
// stay the same there. The image has no picture here; Create paints it.
vcl::TComponentDesc WarningDescription() {
  using vcl::TComponentDesc;
  TComponentDesc image{"TImage",
                       "Image1",
                       {P("Left", I(4)), P("Top", I(8)), P("Width", I(40)), P("Height", I(40)),
                        P("Transparent", B(true))},
                       {}};
  TComponentDesc label1{
      "TLabel",
      "Label1",
      {P("Left", I(52)), P("Top", I(8)), P("Width", I(344)), P("Height", I(45)),
       P("Anchors", Set({"akLeft", "akTop", "akRight"})), P("AutoSize", B(false)), P("WordWrap", B(true)),
       P("Caption", S("Some features of the Vantrel documentation system use functionality unavailable in your "
                      "version of Acrobat Reader. We recommend version 6.0 or higher."))},
      {}};
  TComponentDesc label2{"TLabel",
                        "Label2",
                        {P("Left", I(52)), P("Top", I(60)), P("Width", I(344)), P("Height", I(17)),
                         P("Anchors", Set({"akLeft", "akTop", "akRight"})), P("AutoSize", B(false)),
                         P("WordWrap", B(true)),
                         P("Caption", S("Get the latest version from the reader maker's website."))},
                        {}};
  // A nonzero ModalResult makes the button end ShowModal, so it needs no click handler.
  TComponentDesc ok{"TButton",
                    "ButtonOK",
                    {P("Left", I(323)), P("Top", I(92)), P("Width", I(75)), P("Height", I(25)),
                     P("Anchors", Set({"akRight", "akBottom"})), P("Caption", S("OK")), P("Default", B(true)),
                     P("ModalResult", I(1)), P("TabOrder", I(0))},
                    {}};
  TComponentDesc check{"TCheckBox",
                       "CheckBox1",
                       {P("Left", I(16)), P("Top", I(96)), P("Width", I(215)), P("Height", I(17)),
                        P("Anchors", Set({"akLeft", "akRight", "akBottom"})), P("Caption", S("&Don't show this again")),
                        P("TabOrder", I(1))},
                       {}};
  return TComponentDesc{"TAcrobatReaderWarning",
                        "AcrobatReaderWarning",
                        {P("Left", I(597)), P("Top", I(456)), P("BorderStyle", Id("bsDialog")),
                         P("Caption", S("Warning")), P("ClientWidth", I(402)), P("ClientHeight", I(126)),
                         P("Font.Name", S("MS Sans Serif")), P("Font.Height", I(-11)), P("Position", Id("poDesigned")),
                         P("PixelsPerInch", I(96))},
                        {image, label1, label2, ok, check}};
}

// The warning sign: a yellow triangle with a black rim and an exclamation mark, on the face colour.
void DrawWarningSign(vcl::TBitmap* bitmap) {
  bitmap->SetPixelFormat(vcl::pf24bit);
  bitmap->SetSize(40, 40);
  vcl::TCanvas* c = bitmap->Canvas();
  // Filling with the dialog's face colour lets the corners around the triangle blend into the
  // form.
  c->Brush()->SetColor(vcl::clBtnFace);
  c->FillRect(vcl::Rect(0, 0, 40, 40));
  c->Pen()->SetColor(vcl::clBlack);
  c->Pen()->SetWidth(2);
  // TColor keeps red in the low byte: 0x0000D7FF is red 255, green 215, blue 0.
  c->Brush()->SetColor(vcl::TColor(0x0000D7FF));  // amber
  c->Polygon({vcl::Point(20, 3), vcl::Point(37, 35), vcl::Point(3, 35)});
  c->Pen()->SetWidth(1);
  c->Brush()->SetColor(vcl::clBlack);
  c->Polygon({vcl::Point(18, 13), vcl::Point(22, 13), vcl::Point(21, 25), vcl::Point(19, 25)});
  c->Ellipse(18, 28, 23, 33);
}

}  // namespace

const vcl::TComponentDesc* TAcrobatReaderWarning::FormDescription() const {
  // Built on the first call and kept, so the returned pointer stays valid.
  static const vcl::TComponentDesc description = WarningDescription();
  return &description;
}

void TAcrobatReaderWarning::Create(vcl::TComponent* AOwner) {
  // The base call comes first, because Image1 can be found only once the form's components exist.
  vcl::TForm::Create(AOwner);
  if (auto* image = dynamic_cast<vcl::TImage*>(FindComponent("Image1"))) DrawWarningSign(image->Picture()->Bitmap());
}

vcl::TCheckBox* TAcrobatReaderWarning::CheckBox1() const {
  return dynamic_cast<vcl::TCheckBox*>(FindComponent("CheckBox1"));
}

}  // namespace rt
