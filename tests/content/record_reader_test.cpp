/*
 * Checks how JSON text becomes button-set and stencil records, with pictures supplied by a small
 * in-memory table instead of files. Each test builds its own table and hands the reader a loader
 * made from it; the reader calls that loader with the file names it finds in the text. The first
 * two tests cover accepted records, their optional fields and the order of layers. The last runs a
 * table of broken records through both readers and checks that each is refused with an error
 * naming the part at fault.
 */
#include "content/record_reader.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Serves pictures from a fixed table, as the catalogue would from its files.
class FakeCatalog {
 public:
  // The pictures' content is irrelevant; each name gets an image of its own, so comparing pointers
  // tells which file was loaded.
  FakeCatalog() {
    for (const char* f : {"icons/red.png", "st/star.png", "st/star_1.png", "st/star_2.png", "st/star_3.png"})
      images_[f] = std::make_shared<eng::Image>(2, 2);
  }
  ContentImageLoader Loader() {
    // The returned function holds a pointer to this catalogue, so the catalogue must outlive it.
    // An unknown name is reported by a null image together with an error text.
    return [this](const std::string& file, std::string& error) -> std::shared_ptr<eng::Image> {
      auto it = images_.find(file);
      if (it == images_.end()) {
        error = "no such file";
        return nullptr;
      }
      return it->second;
    };
  }
  std::shared_ptr<eng::Image> Get(const std::string& f) { return images_.at(f); }

 private:
  std::map<std::string, std::shared_ptr<eng::Image>> images_;
};

TEST(RecordReader, ButtonSetReadsIconAndColour) {
  FakeCatalog cat;
  // The unknown key "note" must not make the record fail.
  auto r = ReadControllerData(R"({"Icon":"icons/red.png","color":[1,0,0.5,0.25],"note":"ignored"})", cat.Loader());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.record.Icon.file, "icons/red.png");
  EXPECT_EQ(r.record.Icon.image, cat.Get("icons/red.png"));
  // These values are exact in binary floating point, so plain equality is enough.
  EXPECT_EQ(r.record.color, glm::vec4(1.0f, 0.0f, 0.5f, 0.25f));
  // Colour is optional: opaque white.
  auto plain = ReadControllerData(R"({"Icon":"icons/red.png"})", cat.Loader());
  ASSERT_TRUE(plain.ok) << plain.error;
  EXPECT_EQ(plain.record.color, glm::vec4(1.0f));
}

TEST(RecordReader, StencilKeepsItsLayersInOrder) {
  FakeCatalog cat;
  // The middle layer has no colour, which shows that the opaque white default is applied per layer
  // and not carried over from the one before.
  auto r = ReadDecalData(R"({"icon":"st/star.png","decals":[{"texture":"st/star_1.png","color":[0,0,0,1]},)"
                         R"({"texture":"st/star_2.png"},{"texture":"st/star_3.png","color":[1,1,1,1]}]})",
                         cat.Loader());
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.record.decals.size(), 3u);
  EXPECT_EQ(r.record.icon.image, cat.Get("st/star.png"));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(r.record.decals[size_t(k)].texture.file, "st/star_" + std::to_string(k + 1) + ".png");
  EXPECT_EQ(r.record.decals[0].color, glm::vec4(0, 0, 0, 1));
  EXPECT_EQ(r.record.decals[1].color, glm::vec4(1.0f));
  // A stencil without an overview picture is still usable.
  EXPECT_TRUE(ReadDecalData(R"({"decals":[{"texture":"st/star_1.png"}]})", cat.Loader()).ok);
}

TEST(RecordReader, BadRecordsAreRejectedWithAReason) {
  FakeCatalog cat;
  struct Case {
    bool stencil;
    const char* text;
    const char* reasonPart;
  };
  // The reason must name the field, and for a layer its zero-based index: the record with a good
  // first layer and a missing second picture has to report decals[1]. Colours need four numbers
  // from 0 to 1, so 2 and -0.1 are both refused.
  const Case cases[] = {
      {false, "", "JSON"},
      {false, "[]", "object"},
      {false, R"({"color":[1,1,1,1]})", "Icon"},
      {false, R"({"Icon":5})", "Icon"},
      {false, R"({"Icon":""})", "Icon"},
      {false, R"({"Icon":"icons/missing.png"})", "icons/missing.png"},
      {false, R"({"Icon":"icons/red.png","color":[1,1,1]})", "color"},
      {false, R"({"Icon":"icons/red.png","color":[1,1,1,2]})", "color"},
      {false, R"({"Icon":"icons/red.png","color":[1,1,"1",1]})", "color"},
      {false, R"({"Icon":"icons/red.png","color":{"r":1}})", "color"},
      {true, "{", "JSON"},
      {true, R"({"icon":"st/star.png"})", "decals"},
      {true, R"({"decals":[]})", "decals"},
      {true, R"({"decals":{}})", "decals"},
      {true, R"({"decals":[5]})", "decals[0]"},
      {true, R"({"decals":[{"color":[1,1,1,1]}]})", "decals[0].texture"},
      {true, R"({"decals":[{"texture":"st/star_1.png"},{"texture":"st/nope.png"}]})", "decals[1].texture"},
      {true, R"({"decals":[{"texture":"st/star_1.png","color":[-0.1,0,0,1]}]})", "decals[0].color"},
      {true, R"({"icon":"st/none.png","decals":[{"texture":"st/star_1.png"}]})", "icon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const bool ok = c.stencil ? ReadDecalData(c.text, cat.Loader()).ok : ReadControllerData(c.text, cat.Loader()).ok;
    const std::string error =
        c.stencil ? ReadDecalData(c.text, cat.Loader()).error : ReadControllerData(c.text, cat.Loader()).error;
    EXPECT_FALSE(ok);
    // Only a part of the message is matched, which leaves its wording free to change.
    EXPECT_NE(error.find(c.reasonPart), std::string::npos) << error;
  }
}

}  // namespace
