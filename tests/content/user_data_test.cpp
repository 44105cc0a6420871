/*
 * Pins the stored text form of a user record by running WriteUserData and ReadUserData on literal
 * strings. A read returns ok, error and data together, and a failed one must carry a message and a
 * fresh record. Output is compared byte for byte, so key order and the absence of spaces are held
 * fixed too.
 */
#include "content/user_data.h"

#include <gtest/gtest.h>

namespace {

TEST(UserData, FreshRecordIsWrittenAsCompactJsonInDeclarationOrder) {
  EXPECT_EQ(WriteUserData(UserData{}),
            R"({"money":0,"ownedXboxStencils":[],"ownedPsStencils":[],"ownedSwitchStencils":[],)"
            R"("ownedStickers":[],"ownedButtons":[],"ownedColors":[],"ownedTextures":[]})");
}

TEST(UserData, RecordWithListsRoundTripsByteForByte) {
  // The lists are unsorted and one holds a duplicate (7,7), so sorting or merging entries would
  // change the text.
  const std::string text =
      R"({"money":-2147483648,"ownedXboxStencils":[3,1,2],"ownedPsStencils":[0],"ownedSwitchStencils":[7,7],)"
      R"("ownedStickers":[2147483647,-1],"ownedButtons":[5,4,3,2,1],"ownedColors":[9],"ownedTextures":[0,10,20]})";
  UserDataReadResult r = ReadUserData(text);
  ASSERT_TRUE(r.ok) << r.error;
  // 2147483648 does not fit an int, so the minimum is reached by subtraction.
  EXPECT_EQ(r.data.money, -2147483647 - 1);
  EXPECT_EQ(r.data.ownedXboxStencils, (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(WriteUserData(r.data), text);
}

TEST(UserData, UnknownKeysAreReadAndDropped) {
  UserDataReadResult r = ReadUserData(R"({"level":3,"money":25,"extra":{"deep":[1,[2]]},"ownedStickers":[4]})");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.data.money, 25);
  EXPECT_EQ(r.data.ownedStickers, std::vector<int32_t>{4});
  const std::string written = WriteUserData(r.data);
  EXPECT_EQ(written.find("level"), std::string::npos);
  EXPECT_EQ(written.find("extra"), std::string::npos);
  // A backward search from position 0 can match only at the start, which makes this a prefix
  // check.
  EXPECT_EQ(written.rfind(R"({"money":25,)", 0), 0u);
}

TEST(UserData, MissingKeysKeepTheirFreshValues) {
  UserDataReadResult r = ReadUserData(R"({"ownedColors":[1, 2]})");
  ASSERT_TRUE(r.ok) << r.error;
  UserData expected;
  expected.ownedColors = {1, 2};
  EXPECT_EQ(r.data, expected);
}

TEST(UserData, TextThatIsNotARecordFailsWithAFreshRecord) {
  // Where money is 1 and a later list is bad, the result must still have money 0: nothing read
  // before the fault is kept. 1e3 fails although its value is whole.
  const char* bad[] = {
      "",
      "not json",
      R"({"money":10)",
      "[1,2,3]",
      R"("a string")",
      "null",
      "42",
      R"({"money":"10"})",
      R"({"money":10.5})",
      R"({"money":1e3})",
      R"({"money":2147483648})",
      R"({"money":-2147483649})",
      R"({"money":null})",
      R"({"money":true})",
      R"({"money":1,"ownedStickers":{}})",
      R"({"money":1,"ownedStickers":"1,2"})",
      R"({"money":1,"ownedButtons":[1,"2"]})",
      R"({"money":1,"ownedButtons":[1,[2]]})",
      R"({"money":1,"ownedColors":[1.5]})",
      R"({"money":1,"ownedTextures":[18446744073709551615]})",
  };
  for (const char* text : bad) {
    UserDataReadResult r = ReadUserData(text);
    EXPECT_FALSE(r.ok) << text;
    EXPECT_FALSE(r.error.empty()) << text;
    EXPECT_EQ(r.data, UserData{}) << text;
  }
}

}  // namespace
