// Lexical path operations on "/"-separated strings, in the manner of the
// usual clean/join/rel rules: nothing here touches the file system except
// absPath, which reads the current working directory.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tessaly {

// Drops repeated separators, "." elements, ".." with the element before it,
// ".." at the root, and a trailing separator; "" becomes ".".
std::string cleanPath(std::string_view path);

// Joins with one "/" between the parts, then cleans; empty parts are skipped.
std::string joinPath(std::string_view a, std::string_view b);

// Makes a relative path absolute against the working directory, then cleans.
std::expected<std::string, Error> absPath(std::string_view path);

// The last element ("a" for "/x/a/"), "/" for the root, "." for "".
std::string baseName(std::string_view path);

// Everything before the last element, cleaned ("/x" for "/x/a").
std::string dirName(std::string_view path);

// The extension of the last element: from its last "." to the end, or "".
std::string extName(std::string_view path);

// `target` relative to `base`, lexically; equal paths give ".".
std::expected<std::string, Error> relPath(std::string_view base, std::string_view target);

}  // namespace tessaly
