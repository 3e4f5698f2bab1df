// Every corpus and fixture drawing walks with the counts by type that ezdxf reports for it.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/vrx2.h"
#include "vrx2_loader.h"

namespace fs = std::filesystem;

namespace {

using Counts = std::map<std::string, int>;

// What ezdxf reports for one drawing. The mode "failed" marks a file it could not read, and then
// the counts are not compared.
struct Reference {
  std::string mode;
  std::map<std::string, Counts> blocks;
};

// The list's number k is dropped and the name's place in the array serves as the kind, so the list
// must run from 0 upwards without gaps.
const char* kindName(int16_t kind) {
  static const char* const names[] = {
#define EDA_KIND_NAME(k, n) n,
      EDA_KIND_LIST(EDA_KIND_NAME)
#undef EDA_KIND_NAME
  };
  // Kind 0 and numbers outside the list give an empty name, which the count test turns into OTHER.
  if (kind <= 0 || kind >= EDA_KIND_COUNT) return "";
  return names[kind];
}

bool knownKind(const std::string& t) {
  for (int k = 1; k < EDA_KIND_COUNT; ++k)
    if (t == kindName(static_cast<int16_t>(k))) return true;
  return false;
}

// Runs the script once for all files and reads its tab-separated lines. A FILE line opens a
// drawing and the BLOCK lines after it belong to that drawing: "BLOCK", "door", "LINE=3", "ARC=1"
// gives door three lines and one arc.
std::map<std::string, Reference> ezdxfCounts(const std::vector<std::string>& files) {
  std::string cmd = "/usr/bin/python3 " CB_SOURCE_DIR "/tests/engine/ezdxf_counts.py";
  for (const auto& f : files) cmd += " '" + f + "'";
  std::string out;
  // The exit status is not looked at here; a drawing the script left out is caught later, when its
  // path is not found in the result.
  run(cmd, &out);
  std::map<std::string, Reference> refs;
  std::istringstream in(out);
  std::string line;
  // Stays valid while further drawings are added, as a std::map does not move its elements.
  Reference* cur = nullptr;
  while (std::getline(in, line)) {
    std::vector<std::string> parts;
    std::stringstream ls(line);
    std::string p;
    while (std::getline(ls, p, '\t')) parts.push_back(p);
    if (parts.size() == 3 && parts[0] == "FILE") {
      cur = &refs[parts[1]];
      cur->mode = parts[2];
    } else if (cur && parts.size() >= 2 && parts[0] == "BLOCK") {
      // Creates the entry even when no counts follow, so an empty block is still known by name.
      Counts& c = cur->blocks[parts[1]];
      for (size_t i = 2; i < parts.size(); ++i) {
        // Splits at the last '=', so the type name itself may contain one.
        size_t eq = parts[i].rfind('=');
        std::string t = parts[i].substr(0, eq);
        // kinds the engine has no name for are counted together
        c[knownKind(t) ? t : "OTHER"] += std::stoi(parts[i].substr(eq + 1));
      }
    }
  }
  return refs;
}

std::string lower(std::string s) {
  // std::tolower is undefined for negative values, which a plain char above 127 can be, hence the
  // cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> drawings() {
  std::vector<std::string> files;
  for (const char* dir : {CB_SOURCE_DIR "/../shared/corpus/dxf", CB_TEST_DATA "/dxf"}) {
    if (!fs::exists(dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (!e.is_regular_file() || lower(e.path().extension().string()) != ".dxf") continue;
      if (e.path().string().find("/fuzz/") != std::string::npos) continue;
      files.push_back(e.path().string());
    }
  }
  // Directory order is unspecified; sorting makes each run take the drawings in the same order.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

TEST(EngineCorpus, CountsAgreeWithEzdxf) {
  if (!haveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  std::vector<std::string> files = drawings();
  if (!fs::exists(CB_SOURCE_DIR "/../shared/corpus/dxf")) std::cout << "corpus absent: fixtures only\n";
  auto refs = ezdxfCounts(files);
  Vrx2& e = Vrx2::get();
  int compared = 0;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    uint32_t h = e.edaLoadFile(f.c_str(), 1, 0);
    // The key is the path as the script printed it, so it must come back exactly as it was passed.
    auto it = refs.find(f);
    ASSERT_NE(it, refs.end());
    const Reference& ref = it->second;
    if (ref.mode == "failed") {
      // a file ezdxf cannot read: loaded, or refused with a code and a text
      if (!h) {
        EXPECT_GT(std::strlen(e.edaErrorStr(e.edaError())), 0u);
      } else {
        e.edaCloseFile(h);
      }
      continue;
    }
    ASSERT_NE(h, 0u) << e.edaErrorStr(e.edaError());
    std::string text;
    {
      // The raw text, in lower case, is kept to tell later whether a block missing from the walk
      // is named in the file at all.
      std::ifstream in(f, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      text = lower(ss.str());
    }
    Walked w = walk(h);
    std::map<std::string, Counts> mine;
    for (size_t i = 0; i < w.blocks.size(); ++i) {
      std::string name = lower(w.blocks[i].Name);
      // Both spellings of the two layout blocks are brought to the one with the asterisk before
      // counting.
      if (name == "$model_space") name = "*model_space";
      if (name == "$paper_space") name = "*paper_space";
      Counts& c = mine[name];
      for (const Ent& x : w.ents[i]) {
        int16_t kind;
        // The kind is copied out as bytes, which needs no alignment and breaks no aliasing rule.
        std::memcpy(&kind, reinterpret_cast<const uint8_t*>(&x.h) + EDA_ENT_KIND, 2);
        // Leaving these out makes a polyline count once, however many vertices it has.
        if (kind == EDA_KIND_VERTEX || kind == EDA_KIND_SEQEND || kind == EDA_KIND_ENDBLK) continue;
        std::string n = kindName(kind);
        // an old three-dimensional line is read as a line
        c[n.empty() ? "OTHER" : n == "3DLINE" ? "LINE" : n]++;
      }
    }
    // Goes through ezdxf's blocks only; a block that just the engine reports is not compared.
    for (const auto& [name, counts] : ref.blocks) {
      auto m = mine.find(name);
      if (m == mine.end()) {
        // ezdxf adds blocks of its own (arrow heads when it upgrades a file): they are not in the file
        EXPECT_TRUE(counts.empty() || text.find(name) == std::string::npos) << "block " << name << " missing";
        continue;
      }
      // Compares whole maps: a type present on one side only fails as much as a differing number.
      EXPECT_EQ(m->second, counts) << "block " << name;
    }
    ++compared;
    e.edaCloseFile(h);
  }
  // Without this the test would pass when no drawing was found or ezdxf read none.
  EXPECT_GT(compared, 0);
}

// Saves each drawing that loads in two releases, then has one script run audit all the results.
TEST(EngineCorpus, ResavedDrawingsPassEzdxfAudit) {
  if (!haveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  Vrx2& e = Vrx2::get();
  std::vector<std::string> written;
  for (const std::string& f : drawings()) {
    uint32_t h = e.edaLoadFile(f.c_str(), 1, 0);
    // A drawing that does not load is passed over here; the count test judges loading.
    if (!h) continue;
    std::string base = fs::path(f).stem().string();
    for (int16_t rel : {EDA_R12, EDA_R2000}) {
      std::string out = tempPath("resave_" + base + "_" + std::to_string(rel) + ".dxf");
      EXPECT_EQ(e.edaSaveFile(h, out.c_str(), 1, rel, 0, 6, 1, 49), 1) << f;
      written.push_back(out);
    }
    e.edaCloseFile(h);
  }
  ASSERT_FALSE(written.empty());
  std::string cmd = "/usr/bin/python3 " CB_SOURCE_DIR "/tests/engine/check_dxf.py";
  for (const auto& f : written) cmd += " '" + f + "'";
  std::string out;
  ASSERT_EQ(run(cmd, &out), 0) << out;
  std::istringstream in(out);
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    // Only lines of the form path, tab, verdict count; other output of the script is skipped.
    if (tab == std::string::npos || line.compare(0, 1, "/") != 0) continue;
    ++checked;
    std::string verdict = line.substr(tab + 1);
    if (verdict == "OK") continue;
    // ezdxf's recovery flags the end of every polyline inside an R12 block, its own files included
    bool r12 = line.find("_4.dxf\t") != std::string::npos;
    std::string rest = verdict;
    size_t p;
    // Cuts out each such message from its start to its end. Two of them joined by " | " leave only
    // blanks and a bar, which the next step removes, so the verdict passes; any other text remains
    // and fails.
    while (r12 && (p = rest.find("fix: Deleted SEQEND(#")) != std::string::npos) {
      size_t end = rest.find("invalid owner handle #None.", p);
      // Without a matching end nothing can be cut, and the loop would find the same start again
      // for ever.
      if (end == std::string::npos) break;
      rest.erase(p, end + std::strlen("invalid owner handle #None.") - p);
    }
    for (char c : {' ', '|'}) rest.erase(std::remove(rest.begin(), rest.end(), c), rest.end());
    EXPECT_TRUE(rest.empty()) << line;
  }
  // Catches a written file for which the script gave no verdict.
  EXPECT_EQ(checked, static_cast<int>(written.size()));
  for (const auto& f : written) std::remove(f.c_str());
}
