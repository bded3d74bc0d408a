#include "commands/table_messages.h"

#include "engine/table_files.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel {
namespace {

std::string JoinPath(const std::string& dir, const std::string& name) {
  std::string path = dir + "\\" + name;
  if (path.size() > kMaxTablePath) {
    throw DatabaseError(FormatMessage("Path too long (more than 255 characters): %s", path));
  }
  return path;
}

// The server's message for a refusal, built from the step the engine refused:
// `dest` is the table removed by a delete, or the copy's destination.
[[noreturn]] void ThrowRefused(const TableRefusedError& refusal, const std::string& source, const std::string& dest) {
  if (refusal.step() == RefusedStep::kDelete) {
    throw DatabaseError(W1251("Удаляя ") + dest + ", BDE " + W1251("сгенерировал ошибку '") + refusal.what() + "'");
  }
  // The blank stands before the comma and none after it.
  throw DatabaseError(W1251("При копировании ") + source + W1251(" в ") + dest + " ," +
                      W1251("BDE сгенерировал ошибку '") + refusal.what() + "'");
}

}  // namespace

void CopyTableFiles(const std::string& source_dir, const std::string& source_name, const std::string& dest_dir,
                    const std::string& dest_name) {
  const std::string source = JoinPath(source_dir, source_name);
  const std::string dest = JoinPath(dest_dir, dest_name);
  try {
    TableFiles::CopyTable(source_dir, source_name, dest_dir, dest_name);
  } catch (const TableRefusedError& e) {
    ThrowRefused(e, source, dest);
  }
}

void DeleteTableFiles(const std::string& dir, const std::string& name) {
  const std::string path = JoinPath(dir, name);
  try {
    TableFiles::DeleteTable(dir, name);
  } catch (const TableRefusedError& e) {
    ThrowRefused(e, {}, path);
  }
}

void ReplaceTableFiles(TableArchive& archive, const TablePlace& source_place, const TablePlace& dest_place,
                       const std::string& name) {
  const std::string source = JoinPath(source_place.directory, name);
  const std::string dest = JoinPath(dest_place.directory, name);
  archive.OpenTable(dest_place, name);  // the delete's open: a missing destination stops here
  try {
    archive.ReplaceTable(source_place, dest_place, name);  // opens the source first
  } catch (const TableRefusedError& e) {
    ThrowRefused(e, source, dest);
  }
}

}  // namespace dravel
