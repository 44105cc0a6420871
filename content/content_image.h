#pragma once
// A picture a content record points at: the decoded pixels and the catalogue file they came from.
// Shared, because the catalogue keeps the record loaded while stages and materials use its pictures.
#include <memory>
#include <string>

#include "engine/core/image.h"

struct ContentImage {
  std::shared_ptr<eng::Image> image;  // null when the record names no picture
  std::string file;                   // catalogue path as written in the record

  bool operator==(const ContentImage&) const = default;
};
