/*
 * Checks that SharedLibrary opens libm on first lookup and resolves functions, and that a missing
 * library fails every lookup.
 */
#include "lib/shared_library.h"

#include <gtest/gtest.h>

namespace nemba {
namespace {

TEST(SharedLibrary, FindsFunctionsOfALibraryOpenedOnFirstUse) {
  SharedLibrary library("libm.so.6");
  double (*cosine)(double) = nullptr;
  ASSERT_TRUE(library.find("cos", cosine).ok());
  // cos(0) being exactly 1.0 shows the pointer reaches the real function.
  EXPECT_EQ(cosine(0.0), 1.0);
  double (*missing)(double) = nullptr;
  auto found = library.find("no_such_function_here", missing);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), "libm.so.6 has no no_such_function_here");
  // A failed lookup leaves the out-pointer as it was.
  EXPECT_EQ(missing, nullptr);
}

TEST(SharedLibrary, AMissingLibraryFailsEveryLookUpWithTheSameReason) {
  SharedLibrary library("libnemba-no-such-library.so.1");
  void (*function)() = nullptr;
  auto first = library.find("anything", function);
  auto second = library.find("anything_else", function);
  ASSERT_FALSE(first.ok());
  EXPECT_TRUE(first.error().starts_with("cannot open libnemba-no-such-library.so.1: ")) << first.error();
  // The second lookup gives the same open failure text.
  EXPECT_EQ(second.error(), first.error());
  EXPECT_EQ(function, nullptr);
}

}  // namespace
}  // namespace nemba
