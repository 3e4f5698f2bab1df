// The recent and favourite filter expressions of the module, kept in the host's options storage.
#pragma once
#include <cstdint>
#include <string>

#include <hostapi/interfaces.h>
#include <vcl/classes.h>

namespace rt {

// Highlight flag bits of an entry.
constexpr uint8_t hfMask = 1;
constexpr uint8_t hfZoom = 2;
constexpr uint8_t hfSelect = 4;

class TRecentExpression : public vcl::TObject {
  VCL_CLASS(TRecentExpression, vcl::TObject)
 public:
  std::string Text;  // lines joined by CR LF
  std::string Description;
  bool BuiltIn = false;
  bool ClearExisting = false;
  uint8_t HighlightFlags = 0;
};

class TRecentExpressionList : public vcl::TStringList {
  VCL_CLASS(TRecentExpressionList, vcl::TStringList)
 public:
  // At most this many entries, the built-in one included.
  static constexpr int MaxExpressions = 100;

  // Empty until Initialize, which adds the built-in entries and loads the stored ones (two phases,
  // so that the kind's own operations are reached).
  TRecentExpressionList();
  ~TRecentExpressionList() override;
  void Initialize();

  virtual std::string GetKindName() const { return "Recent"; }
  virtual void LoadDefaults();
  virtual void AddBuiltInEntries();
  virtual int GetFirstStoredIndex() const { return 1; }

  void AddExpression(const std::string& text, const std::string& description, uint8_t highlightFlags,
                     bool clearExisting);
  // The entry at the index; none outside the list.
  TRecentExpression* GetExpression(int index) const;

  void Load(const std::string& fileName);
  void ReadOptions(hostapi::IOptionsReader* reader);
  void LoadFromTextFile(const std::string& fileName);
  void WriteOptions(hostapi::IOptionsWriter* writer);
  void SaveToOptions();

  void Clear() override;
  void Delete(int index) override;
  void Move(int curIndex, int newIndex) override;

  const std::string& ModuleName() const { return moduleName_; }
  void SetModuleName(const std::string& name) { moduleName_ = name; }
  std::string SectionName() const;
  // The legacy text file handed to the host with the options.
  std::string ListFileName() const;
  vcl::TMethodList<TRecentExpressionList*>& Listeners() { return listeners_; }

 private:
  std::string moduleName_;
  vcl::TMethodList<TRecentExpressionList*> listeners_;
};

class TFavoriteExpressionList : public TRecentExpressionList {
  VCL_CLASS(TFavoriteExpressionList, TRecentExpressionList)
 public:
  std::string GetKindName() const override { return "Favorite"; }
  void LoadDefaults() override {}
  void AddBuiltInEntries() override {}
  int GetFirstStoredIndex() const override { return 0; }
};

// A stored expression's escaping: "|" as "||", then each CR LF as "|"; and back.
std::string EscapeExpression(const std::string& text);
std::string UnescapeExpression(const std::string& value);

// The two lists of the module, from its creation to its destruction.
extern TRecentExpressionList* RecentExpressions;
extern TFavoriteExpressionList* FavoriteExpressions;
// The module's creation and destruction hooks. Freeing saves both lists; a failure of one save
// does not stop the other, and the first failure is raised after both are freed.
void CreateExpressionLists();
void FreeExpressionLists();
// Puts the two procedures into the module's hook variables.
void InstallExpressionListHooks();

}  // namespace rt
