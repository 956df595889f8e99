// The checksum subsystem as the run driver uses it: the digest registry,
// the algorithm catalogue, artifact discovery and the checksum files.
#pragma once

#include "checksum/catalogue.h"
#include "checksum/checksum_files.h"
#include "checksum/digest.h"
#include "checksum/discovery.h"
