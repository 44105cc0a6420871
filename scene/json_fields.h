#pragma once
// Reading one section of the scene data: each field is checked for its kind and range, and a bad
// value is logged with where it came from and leaves the built-in default in place.
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace scene {

class JsonFields {
 public:
  // `section` names the part of the document ("clean", "dip") in log lines; `origin` the file.
  JsonFields(const nlohmann::json& object, std::string section, std::string origin)
      : j_(object), section_(std::move(section)), origin_(std::move(origin)) {}

  const nlohmann::json& json() const { return j_; }
  bool Has(const char* key) const { return j_.contains(key); }

  void Bad(std::string_view key, std::string_view want) const {
    eng::LogError("scene", origin_ + ": " + section_ + "." + std::string(key) + " must be " + std::string(want) +
                               "; keeping the default");
  }
  static bool Numbers(const nlohmann::json& v, size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (const auto& e : v) {
      if (!e.is_number()) return false;
    }
    return true;
  }
  void Float(const char* key, float& out, float min, float max) const {
    if (!Has(key)) return;
    const nlohmann::json& v = j_[key];
    if (v.is_number() && v.get<float>() >= min && v.get<float>() <= max) {
      out = v.get<float>();
    } else {
      Bad(key, "a number from " + std::to_string(min) + " to " + std::to_string(max));
    }
  }
  void Int(const char* key, int& out, int min, int max) const {
    if (!Has(key)) return;
    const nlohmann::json& v = j_[key];
    if (v.is_number_integer() && v.get<int>() >= min && v.get<int>() <= max) {
      out = v.get<int>();
    } else {
      Bad(key, "a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    }
  }
  void Bool(const char* key, bool& out) const {
    if (!Has(key)) return;
    if (j_[key].is_boolean())
      out = j_[key].get<bool>();
    else
      Bad(key, "true or false");
  }
  // An array of N numbers into a glm vector (or anything indexable by int).
  template <size_t N, class V>
  void Vec(const char* key, V& out) const {
    if (!Has(key)) return;
    const nlohmann::json& v = j_[key];
    if (!Numbers(v, N)) {
      Bad(key, "an array of " + std::to_string(N) + " numbers");
      return;
    }
    for (size_t i = 0; i < N; ++i) out[int(i)] = v[i].get<float>();
  }

  // A non-empty list of RGBA colours (each an array of 4 numbers); anything else keeps `out`.
  void Colors(const char* key, std::vector<glm::vec4>& out) const {
    if (!Has(key)) return;
    const nlohmann::json& v = j_[key];
    std::vector<glm::vec4> colors;
    bool ok = v.is_array() && !v.empty();
    for (size_t i = 0; ok && i < v.size(); ++i) {
      ok = Numbers(v[i], 4);
      if (ok)
        colors.push_back({v[i][0].get<float>(), v[i][1].get<float>(), v[i][2].get<float>(), v[i][3].get<float>()});
    }
    if (ok)
      out = std::move(colors);
    else
      Bad(key, "a non-empty list of colours, each an array of 4 numbers");
  }

 private:
  const nlohmann::json& j_;
  std::string section_;
  std::string origin_;
};

}  // namespace scene
