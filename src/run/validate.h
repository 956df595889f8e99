// Validation of the filled option record, run after the driver has
// normalised the artifact path and the key paths.
//
// Every field is tested in declaration order and every failure is reported,
// one line each, so a user fixes all mistakes in one go:
//   Key: 'Args.Keys[1]' Error:Field validation for 'Keys[1]' failed on the 'filepath' tag
// Rules: Algos "required"; Keys "required,dive,filepath"; PositionalArgs.Path
// "required,dir|file". A failed "required" skips the field's other rules.
// "required" on a list means the list was given at all: Keys by KeysGiven
// (an empty TESSA_SIGK gives one empty entry and passes), Algos by holding
// at least one entry (the parser always fills it from the command line, the
// environment or its defaults).
#pragma once

#include <string_view>

#include "base/error.h"
#include "run/options.h"

namespace tessaly::run {

// No error when every rule holds; otherwise the failure lines joined by "\n".
Error validateArgs(const Args& a);

// The "filepath" rule on its own: false for an existing directory, true for
// an existing non-directory; otherwise false for a blank name, a name ending
// in "/" or a name the system rejects as invalid, true for anything else (a
// missing file, a path through a file, a path without permission).
bool isFilePath(std::string_view p);

// The "dir|file" rule: the path exists, following symbolic links.
bool isDirOrFile(std::string_view p);

}  // namespace tessaly::run
