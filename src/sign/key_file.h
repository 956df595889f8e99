// Splitting a key-file argument into the key file and a subkey identifier,
// and reading the key file.
//
// The split asks the file system: an argument that exists is a key file as
// a whole. Only when it does not (ENOENT), or when a file stands where a
// directory should (ENOTDIR), is the last element taken as the identifier,
// so a key file whose name looks like hexadecimal is never misread.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/error.h"

namespace tessaly::sign {

struct keyArg {
  std::string keyFile;
  std::string subkeyId;  // empty when none was given
};

keyArg splitKeyArg(const std::string& arg);

// Key files are small; anything larger is refused rather than read whole.
inline constexpr std::size_t kMaxKeyFileSize = 16 << 20;

// The whole content of the file: "open PATH: ...", "read PATH: ...".
std::expected<std::vector<std::uint8_t>, Error> readKeyFile(const std::string& path);

}  // namespace tessaly::sign
