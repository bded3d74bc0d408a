// The texts of a working directory that name its databases: dir.txt and
// engine.conf, the same for the demo and for an empty working directory.
#pragma once

#include <filesystem>

#include "platform/text_lines.h"

namespace dravel::demo {

// dir.txt of `dir` (absolute): its DB and DBU folders, each ending in "/".
TextLines DirTxtLines(const std::filesystem::path& dir);
// engine.conf: DB=DB/ and DBU=DBU/.
TextLines EngineConfLines();

}  // namespace dravel::demo
