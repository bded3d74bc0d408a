/*
 * Checks the lookup of operations by name: seven names are found whatever the case of their ASCII
 * letters, and other names, or a null pointer, give null.
 */
#include <gtest/gtest.h>
#include <strings.h>

#include "corba/app_server_operations.h"

namespace dravel::corba {
namespace {

TEST(AppServerOperationsTest, FindsTheSevenByNameIgnoringAsciiCase) {
  for (const char* name : {"AS_ApplyUpdates", "as_getrecords", "AS_DATAREQUEST", "aS_gEtPrOvIdErNaMeS",
                           "AS_GetParams", "as_rowrequest", "AS_Execute"}) {
    const AppServerOperation* operation = FindAppServerOperation(name);
    ASSERT_NE(operation, nullptr) << name;
    // Comparing the names catches a lookup that returns an entry, but the wrong one.
    EXPECT_EQ(strcasecmp(operation->name, name), 0);
  }
}

TEST(AppServerOperationsTest, OtherNamesAreUnknown) {
  // The whole name has to match, so one trailing blank or extra letter is enough to miss.
  for (const char* name : {"", "AS_", "AS_Execute ", "AS_Executes", "_is_a", "CreateInstance",
                           "AS\xC0GetParams"}) {
    EXPECT_EQ(FindAppServerOperation(name), nullptr) << name;
  }
  EXPECT_EQ(FindAppServerOperation(nullptr), nullptr);
}

}  // namespace
}  // namespace dravel::corba
