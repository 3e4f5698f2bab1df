// PDF help: a help file opened at a page in the installed PDF reader, the reader's command line
// and version from its registration, the DDE request that turns the page, and the show-once
// warning for readers too old to open a page.
#pragma once
#include <cstdint>
#include <string>

#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace rt {

// True when the reader was started and, for readers that take a page, the page was requested.
bool OpenPdfAtPage(const std::string& file, int page);
// The shell's open command for PDF files without its file placeholder and its "/u" option; empty
// when no reader is registered.
std::string GetPdfReaderCommand();
// The program a reader command starts: the quoted part, or for an unquoted command the shortest
// run of words that names an existing file (else the whole text).
std::string GetPdfReaderProgram(const std::string& command);
// The command with its program path in double quotes.
std::string QuotePdfReaderProgram(const std::string& command);
// The reader's major version; 0 when there is no reader program to ask.
int GetPdfReaderVersion(const std::string& command);
uint64_t GetFileVersion(const std::string& file);
int GetFileMajorVersion(const std::string& file);
// One DDE execute request to the reader; true when it was delivered.
bool SendPdfReaderDdeCommand(const std::string& command);

bool IsAcrobatWarningEnabled();
void DisableAcrobatWarning();
void ShowAcrobatReaderWarning();

class TAcrobatReaderWarning : public vcl::TForm {
  VCL_CLASS(TAcrobatReaderWarning, vcl::TForm)
 public:
  using vcl::TForm::TForm;
  const vcl::TComponentDesc* FormDescription() const override;
  void Create(vcl::TComponent* AOwner) override;
  vcl::TCheckBox* CheckBox1() const;
};

}  // namespace rt
