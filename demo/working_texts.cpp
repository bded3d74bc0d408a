/*
 * Puts together the lines of dir.txt, with folders under the given directory, and of engine.conf,
 * with relative ones.
 */
#include "working_texts.h"

#include "platform/fs_path.h"

namespace dravel::demo {

TextLines DirTxtLines(const std::filesystem::path& dir) {
  return {FromFsPath(dir / "DB") + "/", FromFsPath(dir / "DBU") + "/"};
}

TextLines EngineConfLines() {
  return {"# Database aliases of the engine: ALIAS=directory (relative to this file).", "DB=DB/", "DBU=DBU/"};
}

}  // namespace dravel::demo
