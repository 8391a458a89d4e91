// Names of collected screenshots: the folder by the local time, each file by address and user,
// safe as a Windows file name without breaking a Chinese user name.

#include <gtest/gtest.h>

#include "console/CollectionNames.h"
#include "protocol/LocalClock.h"

namespace zorvi {
namespace {

TEST(CollectionNames, TheFolderIsTheLocalTimeOfTheClockReading) {
  EXPECT_EQ(collectionFolderName(secondsSinceLocalEpoch(2026, 12, 13, 19, 30, 5)), "20261213-193005");
  EXPECT_EQ(collectionFolderName(secondsSinceLocalEpoch(2024, 2, 29, 0, 0, 0)), "20240229-000000");
  EXPECT_EQ(collectionFolderName(secondsSinceLocalEpoch(1999, 12, 31, 23, 59, 59)), "19991231-235959");
  EXPECT_EQ(collectionFolderName(0), "19700101-080000");
}

TEST(CollectionNames, FilesAreNamedByAddressAndUserWithForbiddenCharactersReplaced) {
  struct Case {
    std::string user;
    std::string expected;
  };
  const Case cases[] = {
      {"tester", "10.77.1.11 tester.png"},
      {"", "10.77.1.11.png"},
      {"lab\\bob", "10.77.1.11 lab_bob.png"},
      {"a/b:c*d?e\"f<g>h|i\tj", "10.77.1.11 a_b_c_d_e_f_g_h_i_j.png"},
      {"测试员", "10.77.1.11 测试员.png"},
      // A two-byte character whose second byte is a backslash's: it stays whole.
      {"\xD5\x5C", "10.77.1.11 \xD5\x5C.png"},
      {"\xD5", "10.77.1.11 \xD5.png"},  // a lone lead byte at the end is kept as it is
  };
  for (const Case& test : cases) {
    EXPECT_EQ(collectedFileName("10.77.1.11", test.user), test.expected) << test.user;
  }
}

}  // namespace
}  // namespace zorvi
