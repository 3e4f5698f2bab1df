#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "rt_units.h"

namespace {

std::string gTrace;

// Units of this test program, registered in three orders; the middle one fails to start.
const rt::UnitRegistration late(900, "Late", [] { gTrace += "L"; }, [] { gTrace += "l"; });
const rt::UnitRegistration failing(899, "Failing", [] { throw std::runtime_error("no"); }, [] { gTrace += "f"; });
const rt::UnitRegistration early(898, "Early", [] { gTrace += "E"; }, [] { gTrace += "e"; });

TEST(Units, StartInOrderSkipAFailedOneAndStopInReverse) {
  rt::FinalizeUnits();
  gTrace.clear();
  rt::InitializeUnits();
  rt::InitializeUnits();  // once only
  EXPECT_NE(gTrace.find("EL"), std::string::npos) << gTrace;
  std::string started = gTrace;
  gTrace.clear();
  rt::FinalizeUnits();
  EXPECT_NE(gTrace.find("le"), std::string::npos) << gTrace;
  EXPECT_EQ(gTrace.find('f'), std::string::npos) << gTrace;  // the failed unit does not shut down
  EXPECT_EQ(started.find('E'), started.rfind('E'));
}

}  // namespace
