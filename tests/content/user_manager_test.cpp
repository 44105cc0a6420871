/*
 * Runs a UserManager inside a real scene and follows each balance change to three places: the
 * record in memory, the text under "user_data" in the settings store, and the string handed to the
 * display callback. ManagerScene wires the component and triggers its load; the fixture gathers
 * error messages, so a refused record can be checked for exactly one. The store is created before
 * the scene in each test and is therefore destroyed after it.
 */
#include "content/user_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/settings.h"

namespace {

// A scene holding one UserManager over a given store, with the balance display recorded.
struct ManagerScene {
  eng::Scene scene;
  UserManager* manager = nullptr;
  std::vector<std::string> shown;

  // The store and the callback are set before FinishBuild, because the load that follows needs
  // both: the tests expect the first balance in `shown` as soon as this constructor returns. The
  // callback captures `this`, so a ManagerScene must not be copied or moved.
  explicit ManagerScene(eng::Settings& settings) {
    eng::GameObject& go = scene.CreateObject("Managers");
    manager = &go.AddComponent<UserManager>();
    manager->settings = &settings;
    manager->onBalanceText = [this](const std::string& t) { shown.push_back(t); };
    scene.FinishBuild();
  }
};

class UserManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::SetLogSink([this](eng::LogLevel level, const char*, const std::string& m) {
      if (level >= eng::LogLevel::Error) errors_.push_back(m);
    });
  }
  // The sink captures this fixture, so it is replaced before errors_ goes away.
  void TearDown() override { eng::SetLogSink({}); }
  std::vector<std::string> errors_;
};

TEST_F(UserManagerTest, FirstStartShowsZeroAndWritesNothingUntilThePayment) {
  auto settings = eng::Settings::InMemory();
  ManagerScene s(*settings);
  EXPECT_EQ(UserManager::instance, s.manager);
  EXPECT_EQ(s.shown, std::vector<std::string>{"0"});
  // Loading an empty store must not write a record; the key appears only with the first payment.
  EXPECT_FALSE(settings->HasKey("user_data"));
  EXPECT_EQ(s.manager->data, UserData{});
}

TEST_F(UserManagerTest, TenCoinPaymentsAreEachStoredWithTheNewBalance) {
  auto settings = eng::Settings::InMemory();
  ManagerScene s(*settings);
  for (int i = 1; i <= 10; ++i) {
    s.manager->AddCoins(10);
    UserDataReadResult stored = ReadUserData(settings->GetString("user_data"));
    ASSERT_TRUE(stored.ok) << stored.error;
    EXPECT_EQ(stored.data.money, 10 * i);
    EXPECT_EQ(s.shown.back(), std::to_string(10 * i));
  }
  EXPECT_EQ(s.shown.size(), 11u);  // the load, then one per payment
  EXPECT_EQ(s.manager->data.money, 100);
}

TEST_F(UserManagerTest, APaymentAheadIsStoredAtOnceAndShownAsItsCoinsLand) {
  auto settings = eng::Settings::InMemory();
  ManagerScene s(*settings);
  s.manager->AddCoins(40);
  // The record goes from 40 to 140 at once while 100 is held back, and the display shows the
  // difference, 140 - 100 = 40. Each landing coin then lowers the held amount by 10, so the text
  // climbs 50, 60 and so on to 140 without touching the record.
  s.manager->PayAhead(100);
  // Stored whole before any coin lands, so a game that stops now keeps it; the display waits.
  EXPECT_EQ(ReadUserData(settings->GetString("user_data")).data.money, 140);
  EXPECT_EQ(s.shown.back(), "40");
  EXPECT_EQ(s.manager->heldBack(), 100);
  for (int i = 1; i <= 10; ++i) {
    s.manager->AddCoins(10);
    EXPECT_EQ(s.shown.back(), std::to_string(40 + 10 * i));
    EXPECT_EQ(s.manager->data.money, 140) << "a landing coin of a payment made ahead pays nothing more";
  }
  EXPECT_EQ(s.manager->heldBack(), 0);
  // Past what was paid ahead (a second payout of the same pictures), coins pay again.
  s.manager->AddCoins(10);
  EXPECT_EQ(ReadUserData(settings->GetString("user_data")).data.money, 150);
  EXPECT_EQ(s.shown.back(), "150");
  // At the limit only what the record took is held back, so the display meets the balance again.
  s.manager->AddCoins(2147483647 - 150 - 20);
  // The balance is 2147483627 here, 20 below the limit, so only 20 of the 100 fits. Holding back
  // the full 100 would leave the display 80 short after the two coins below.
  s.manager->PayAhead(100);
  EXPECT_EQ(s.manager->heldBack(), 20);
  s.manager->AddCoins(10);
  s.manager->AddCoins(10);
  EXPECT_EQ(s.shown.back(), "2147483647");
}

TEST_F(UserManagerTest, BalanceMovesBothWaysAndStopsAtTheIntegerLimits) {
  auto settings = eng::Settings::InMemory();
  ManagerScene s(*settings);
  // A balance may go below zero; there is no floor at 0.
  s.manager->AddCoins(-30);
  EXPECT_EQ(s.shown.back(), "-30");
  s.manager->AddCoins(2147483647);
  // The balance is -30 + 2147483647 = 2147483617, so adding 100 would overflow; it stops at the
  // limit instead of wrapping to a negative number.
  s.manager->AddCoins(100);
  EXPECT_EQ(s.manager->data.money, 2147483647);
  EXPECT_EQ(ReadUserData(settings->GetString("user_data")).data.money, 2147483647);
}

TEST_F(UserManagerTest, RestartShowsTheSavedBalanceAndKeepsTheLists) {
  // The process id keeps test processes running side by side out of each other's directory, and
  // the removal clears anything left there earlier.
  const auto dir = std::filesystem::temp_directory_path() / ("user_manager_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const std::string db = (dir / "settings.db").string();
  {
    // The inner scope ends the scene and then the store, so the second Open reads what reached the
    // file and not an object still in memory.
    auto settings = eng::Settings::Open(db);
    settings->SetString("user_data", R"({"money":5,"ownedStickers":[3,1],"ownedColors":[2],"unknown":1})");
    ManagerScene s(*settings);
    s.manager->AddCoins(10);
    s.manager->AddCoins(10);
    settings->EndFrame();
  }
  auto settings = eng::Settings::Open(db);
  ManagerScene s(*settings);
  // 5 + 10 + 10 = 25, shown once by the load. The lists came through the two saves unchanged,
  // while the unknown key was dropped.
  EXPECT_EQ(s.shown, std::vector<std::string>{"25"});
  EXPECT_EQ(settings->GetString("user_data"),
            R"({"money":25,"ownedXboxStencils":[],"ownedPsStencils":[],"ownedSwitchStencils":[],)"
            R"("ownedStickers":[3,1],"ownedButtons":[],"ownedColors":[2],"ownedTextures":[]})");
  std::filesystem::remove_all(dir);
}

TEST_F(UserManagerTest, UnreadableStoredRecordLeavesAFreshRecordAndKeepsACopy) {
  // The last text has a readable money of 10 before its bad list; the manager must still start
  // from 0 and not from half a record.
  const char* bad[] = {"{money:10}", "[10]", R"({"money":"10"})", R"({"money":10,"ownedButtons":[true]})"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // The fixture's list outlives each pass, so it is emptied to make the count of one apply to
    // this text alone.
    errors_.clear();
    auto settings = eng::Settings::InMemory();
    settings->SetString("user_data", text);
    ManagerScene s(*settings);
    EXPECT_EQ(s.manager->data, UserData{});
    EXPECT_EQ(s.shown, std::vector<std::string>{"0"});
    EXPECT_EQ(errors_.size(), 1u);
    EXPECT_EQ(settings->GetString("user_data_unreadable"), text);
    s.manager->AddCoins(10);  // the next save replaces the stored text with a readable record
    EXPECT_EQ(ReadUserData(settings->GetString("user_data")).data.money, 10);
  }
}

TEST_F(UserManagerTest, AStoredRecordOfAnotherKindOrPastTheSizeLimitIsKeptAsItWas) {
  // A well-formed record far longer than any the game writes: refused at load instead of rewritten at
  // every coin.
  std::string huge = R"({"money":70,"ownedStickers":[)";
  while (huge.size() < 2 * kMaxUserDataBytes) huge += "1,";
  // The closing 1 follows the last comma, which keeps the JSON valid, so that length is the only
  // ground for refusal.
  huge += "1]}";
  {
    auto settings = eng::Settings::InMemory();
    settings->SetInt("user_data", 500);
    ManagerScene s(*settings);
    EXPECT_EQ(s.manager->data, UserData{});
    EXPECT_EQ(errors_.size(), 1u);
    // The copy keeps the kind of the stored value: an integer stays an integer and is not turned
    // into text.
    EXPECT_EQ(settings->KindOf("user_data_unreadable"), eng::SettingKind::Int);
    EXPECT_EQ(settings->GetInt("user_data_unreadable"), 500);
    s.manager->AddCoins(10);
    EXPECT_EQ(ReadUserData(settings->GetString("user_data")).data.money, 10);
  }
  errors_.clear();
  {
    auto settings = eng::Settings::InMemory();
    settings->SetString("user_data", huge);
    ManagerScene s(*settings);
    EXPECT_EQ(s.manager->data, UserData{});
    ASSERT_EQ(errors_.size(), 1u);
    // The wording tells a refusal for size from a parse error, which would also log one message.
    EXPECT_NE(errors_[0].find("bytes long"), std::string::npos) << errors_[0];
    EXPECT_EQ(settings->GetString("user_data_unreadable"), huge);
    s.manager->AddCoins(10);
    // A record with empty lists and a balance of 10 takes 154 characters, so 200 proves the long
    // list was not carried over.
    EXPECT_LT(settings->GetString("user_data").size(), 200u);
  }
}

TEST_F(UserManagerTest, InstanceIsClearedWhenTheManagerIsDestroyed) {
  auto settings = eng::Settings::InMemory();
  ManagerScene s(*settings);
  s.scene.Destroy(s.manager->gameObject());
  // A frame runs before the check, so a destroy that waits for the end of the frame is done too. A
  // stale instance would point at a dead component.
  s.scene.Step(1.0 / 60);
  EXPECT_EQ(UserManager::instance, nullptr);
}

}  // namespace
