// The plug-in's typed engine calls and name table agree with the engine's own header and exports.
#include <gtest/gtest.h>

#include <type_traits>

#include "../../exchange/dwg_engine.h"
#include "engine/vrx2.h"
#include "vrx2_loader.h"

// Compares functions declared in ex::eda with the global functions of the same names while
// compiling, then looks up a whole table of names in the engine when the test runs. The two halves
// catch different faults. The assertions compare pointer types, so return type, parameters and
// noexcept must all match, yet they say nothing about whether the engine exports the function. The
// test finds the name, but an address found by name carries no type. A failed assertion stops the
// build, so the lookup runs only once the declarations agree.
static_assert(std::is_same_v<decltype(&ex::eda::edaInitAd2), decltype(&::edaInitAd2)>, "edaInitAd2");
// The name stands three times on each line, and all three must be changed together when a line is
// copied. The compiler compares types only: two different functions with the same signature would
// pass as equal, and a wrong message would point to the wrong function. Parameter names and
// default arguments are not part of the type, so they may differ between the two headers.
static_assert(std::is_same_v<decltype(&ex::eda::edaCloseAd2), decltype(&::edaCloseAd2)>, "edaCloseAd2");
static_assert(std::is_same_v<decltype(&ex::eda::edaSetupDwgRead), decltype(&::edaSetupDwgRead)>, "edaSetupDwgRead");
static_assert(std::is_same_v<decltype(&ex::eda::edaSetupDxfRead), decltype(&::edaSetupDxfRead)>, "edaSetupDxfRead");
static_assert(std::is_same_v<decltype(&ex::eda::edaLoadFile), decltype(&::edaLoadFile)>, "edaLoadFile");
static_assert(std::is_same_v<decltype(&ex::eda::edaNewFile), decltype(&::edaNewFile)>, "edaNewFile");
static_assert(std::is_same_v<decltype(&ex::eda::edaSaveFile), decltype(&::edaSaveFile)>, "edaSaveFile");
static_assert(std::is_same_v<decltype(&ex::eda::edaCloseFile), decltype(&::edaCloseFile)>, "edaCloseFile");
static_assert(std::is_same_v<decltype(&ex::eda::edaHeaderPointer), decltype(&::edaHeaderPointer)>, "edaHeaderPointer");
static_assert(std::is_same_v<decltype(&ex::eda::edaError), decltype(&::edaError)>, "edaError");
static_assert(std::is_same_v<decltype(&ex::eda::edaErrorStr), decltype(&::edaErrorStr)>, "edaErrorStr");
static_assert(std::is_same_v<decltype(&ex::eda::edaSetAd2WarningFn), decltype(&::edaSetAd2WarningFn)>, "edaSetAd2WarningFn");
static_assert(std::is_same_v<decltype(&ex::eda::edaNumBlockheaders), decltype(&::edaNumBlockheaders)>, "edaNumBlockheaders");
static_assert(std::is_same_v<decltype(&ex::eda::edaStartBlockheaderGet), decltype(&::edaStartBlockheaderGet)>, "edaStartBlockheaderGet");
static_assert(std::is_same_v<decltype(&ex::eda::edaGetBlockheader), decltype(&::edaGetBlockheader)>, "edaGetBlockheader");
static_assert(std::is_same_v<decltype(&ex::eda::edaFindBlockheaderByName), decltype(&::edaFindBlockheaderByName)>, "edaFindBlockheaderByName");
static_assert(std::is_same_v<decltype(&ex::eda::edaSeekBlockheader), decltype(&::edaSeekBlockheader)>, "edaSeekBlockheader");
static_assert(std::is_same_v<decltype(&ex::eda::edaEntityList), decltype(&::edaEntityList)>, "edaEntityList");
static_assert(std::is_same_v<decltype(&ex::eda::edaNumEntities), decltype(&::edaNumEntities)>, "edaNumEntities");
static_assert(std::is_same_v<decltype(&ex::eda::edaStartEntityGet), decltype(&::edaStartEntityGet)>, "edaStartEntityGet");
static_assert(std::is_same_v<decltype(&ex::eda::edaGetEntity), decltype(&::edaGetEntity)>, "edaGetEntity");
static_assert(std::is_same_v<decltype(&ex::eda::edaSetEntityDefaults), decltype(&::edaSetEntityDefaults)>, "edaSetEntityDefaults");
static_assert(std::is_same_v<decltype(&ex::eda::edaGenerateObjhandle), decltype(&::edaGenerateObjhandle)>, "edaGenerateObjhandle");
static_assert(std::is_same_v<decltype(&ex::eda::edaAddEntityToList), decltype(&::edaAddEntityToList)>, "edaAddEntityToList");
static_assert(std::is_same_v<decltype(&ex::eda::edaSeekLayer), decltype(&::edaSeekLayer)>, "edaSeekLayer");
static_assert(std::is_same_v<decltype(&ex::eda::edaFindLayerByName), decltype(&::edaFindLayerByName)>, "edaFindLayerByName");
static_assert(std::is_same_v<decltype(&ex::eda::edaSetDefaultLayer), decltype(&::edaSetDefaultLayer)>, "edaSetDefaultLayer");
static_assert(std::is_same_v<decltype(&ex::eda::edaAddLayer), decltype(&::edaAddLayer)>, "edaAddLayer");
static_assert(std::is_same_v<decltype(&ex::eda::edaStartBlobRead), decltype(&::edaStartBlobRead)>, "edaStartBlobRead");
static_assert(std::is_same_v<decltype(&ex::eda::edaReadBlobDouble), decltype(&::edaReadBlobDouble)>, "edaReadBlobDouble");
static_assert(std::is_same_v<decltype(&ex::eda::edaReadBlob2Double), decltype(&::edaReadBlob2Double)>, "edaReadBlob2Double");
static_assert(std::is_same_v<decltype(&ex::eda::edaReadBlob3Double), decltype(&::edaReadBlob3Double)>, "edaReadBlob3Double");
static_assert(std::is_same_v<decltype(&ex::eda::edaReadBlobShort), decltype(&::edaReadBlobShort)>, "edaReadBlobShort");
static_assert(std::is_same_v<decltype(&ex::eda::edaRewindBlob), decltype(&::edaRewindBlob)>, "edaRewindBlob");
static_assert(std::is_same_v<decltype(&ex::eda::edaEndBlobRead), decltype(&::edaEndBlobRead)>, "edaEndBlobRead");
static_assert(std::is_same_v<decltype(&ex::eda::edaStartShapefileGet), decltype(&::edaStartShapefileGet)>, "edaStartShapefileGet");
static_assert(std::is_same_v<decltype(&ex::eda::edaNumShapefiles), decltype(&::edaNumShapefiles)>, "edaNumShapefiles");
static_assert(std::is_same_v<decltype(&ex::eda::edaGetShapefile), decltype(&::edaGetShapefile)>, "edaGetShapefile");
static_assert(std::is_same_v<decltype(&ex::eda::edaSeekShapefile), decltype(&::edaSeekShapefile)>, "edaSeekShapefile");
static_assert(std::is_same_v<decltype(&ex::eda::edaLwplineEnttype), decltype(&::edaLwplineEnttype)>, "edaLwplineEnttype");
static_assert(std::is_same_v<decltype(&ex::eda::edaHatchEnttype), decltype(&::edaHatchEnttype)>, "edaHatchEnttype");
static_assert(std::is_same_v<decltype(&ex::eda::edaOle2frameEnttype), decltype(&::edaOle2frameEnttype)>, "edaOle2frameEnttype");
static_assert(std::is_same_v<decltype(&ex::eda::edaImageEnttype), decltype(&::edaImageEnttype)>, "edaImageEnttype");
static_assert(std::is_same_v<decltype(&ex::eda::edaCalcPlineArcCenter), decltype(&::edaCalcPlineArcCenter)>, "edaCalcPlineArcCenter");

// The names come from the table macro itself, so a function added to the table is looked up here
// without a change to the loop. Only the expected count has to follow.
TEST(EngineBinding, EveryNameOfThePluginsTableIsExported) {
  Vrx2& e = Vrx2::get();
  // The table macro applies ENGINE_NAME to its entries, and #n turns an entry into its text with a
  // comma after it: an entry foo becomes "foo",. The comma left after the last one is allowed in
  // an initializer.
  static const char* const names[] = {
#define ENGINE_NAME(n) #n,
      DWG_ENGINE_FUNCTIONS(ENGINE_NAME)
#undef ENGINE_NAME
  };
  // The loop alone would not notice an entry lost from the table, it would just check one name
  // fewer. The fixed count does, and ASSERT stops before the loop. Whoever adds or removes an
  // entry changes 330 too; one added and one removed together leave it as it is.
  ASSERT_EQ(std::size(names), 330u);
  // A null address means the name was not found. EXPECT lets the loop go on, so one run lists all
  // the missing names, not just the first.
  for (const char* n : names) EXPECT_NE(e.sym(n), nullptr) << n;
}
