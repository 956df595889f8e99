// Artifact discovery: the sorted list of regular files at or under the
// artifact path, without reading any file.
//
// The walk is depth-first, takes entry types from the directory read and
// never follows a symbolic link below the root. The root itself is followed
// when it is a link (as `find -H` does): a release path such as
// /srv/releases/latest -> v1.2/ is walked as v1.2, with paths that still
// begin with the path as given, and a link to a file is the single-file
// case. One directory is open at a time.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

namespace tessaly::checksum {

// File-name extensions that are never artifacts (the signature files).
extern const std::vector<std::string> ignoredSuffixes;

// Returns the sorted artifact list. A subdirectory that cannot be read is
// skipped and its error joins a multi-error; when the root itself cannot be
// examined or read the list is empty and the error is that failure alone.
std::pair<std::vector<std::string>, Error> getFiles(const std::string& rootDir);

}  // namespace tessaly::checksum
