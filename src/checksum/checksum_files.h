// The checksum files: for every generator a GNU-layout and a BSD-layout
// file, then the combined file with every BSD text, each written with the
// requested ownership.
//
// GNU line: HEX " *" PATH "\n". BSD line: TAG " (" PATH ") = " HEX "\n".
// Lines are in byte order of the path relative to the artifact path, which
// is written unchanged (no quoting or escaping). The texts are formatted
// directly into buffers of their exact size, each file is written with one
// write, and the BSD texts are rendered straight into the combined text so
// that they are held in memory once.
//
// An artifact path that names a regular file DIR/NAME (or a link to one)
// gets its files in DIR as NAME.CHECKSUMS.<normalized>, its ".bsd" twin and
// NAME.CHECKSUMS.combined.bsd, with NAME as the path in every line, so that
// `sha512sum -c NAME.CHECKSUMS.sha512` works from DIR and a single-file run
// never overwrites the directory-wide CHECKSUMS.* files of another run.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/file_state.h"
#include "checksum/catalogue.h"
#include "checksum/hash_engine.h"

namespace tessaly::checksum {

// Where the checksum files of an artifact path go.
struct OutputLayout {
  std::string dir;     // the directory written into
  std::string prefix;  // "" for a directory, "NAME." for a single file
};
OutputLayout layoutFor(const std::string& dirPath);

// Writes every checksum file and returns their full paths, sorted by bytes,
// with the error: getChown's error at once (nothing written); a failure of
// the combined file alone; else the multi-error of the failed generators.
// With `hashed`, also gives the state of every file as it was hashed, for
// the signature stage to check that it signs the same bytes; with `tap`,
// large files are offered to it as they are read.
std::pair<std::vector<std::string>, Error> hashFiles(const hashGenerators& hashers,
                                                     const std::vector<std::string>& files,
                                                     const std::string& dirPath,
                                                     const std::string& username,
                                                     const std::string& groupname,
                                                     std::uint32_t mode,
                                                     FileStates* hashed = nullptr,
                                                     ReadTap* tap = nullptr);

}  // namespace tessaly::checksum
