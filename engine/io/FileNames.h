// File names from the engine's data, matched the way the data was made:
// without regard to letter case.
#pragma once

#include <string>

#include "Api.h"

namespace quor::io {

// The path of an existing file that matches `path` when letter case is
// ignored (the exact spelling wins when it exists), or an empty string.
QUOR_API std::string FindFileIgnoringCase(const std::string& path);

}  // namespace quor::io
