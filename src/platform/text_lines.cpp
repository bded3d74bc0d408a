/*
 * Splits text into lines, joins lines back, and reads and writes whole files. Splitting and
 * comparing share one line scanner, so both agree on where a line ends. Writing goes through a
 * probe of the target, a temporary file and a rename, in that order.
 */
#include "platform/text_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/errors.h"
#include "platform/fs_path.h"

namespace dravel {

namespace {

// Calls `line` with each line of `text` in turn while it returns true;
// returns false when it stopped early.
template <typename OnLine>
bool ForEachLine(std::string_view text, OnLine line) {
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (!line(text.substr(start, i - start))) return false;
      // CR LF is stepped over as one break; taken as two it would yield an extra empty line.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  // After "a\n" start equals the size and nothing more is passed on; after "a\nb" the unterminated
  // "b" still is.
  return start >= text.size() || line(text.substr(start));
}

}  // namespace

TextLines SplitLines(std::string_view text) {
  TextLines lines;
  ForEachLine(text, [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
  return lines;
}

bool SameLines(std::string_view text, const TextLines& lines) {
  size_t n = 0;
  // Stops at the first difference or when the text has more lines than the list; the check of n
  // below catches a list that has more.
  const bool same = ForEachLine(text, [&](std::string_view line) { return n < lines.size() && lines[n++] == line; });
  return same && n == lines.size();
}

std::string JoinLinesCrLf(const TextLines& lines) {
  std::string out;
  for (const auto& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string JoinLinesNoFinalBreak(const TextLines& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

std::string_view CutAtNul(std::string_view text) {
  size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

std::string ReadTextFile(const std::string& path_text) {
  std::ifstream in(ToFsPath(path_text), std::ios::binary);
  // On Linux a directory can be opened for reading and fails only later, so it is refused here.
  if (!in || std::filesystem::is_directory(ToFsPath(path_text))) {
    throw FileError(FormatMessage("Cannot open file %s", path_text));
  }
  std::ostringstream buf;
  // An empty file sets the fail bit on buf, not on in, so it reads as "" rather than as an error.
  buf << in.rdbuf();
  if (in.bad()) throw FileError(FormatMessage("Cannot open file %s", path_text));
  return buf.str();
}

TextLines ReadLinesFile(const std::string& path_text) { return SplitLines(ReadTextFile(path_text)); }

namespace {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the data; the loop goes on with the rest.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

void WriteTextFile(const std::string& path_text, std::string_view content) {
  const auto path = ToFsPath(path_text);
  const auto fail = [&] { throw FileError(FormatMessage("Cannot create file %s", path_text)); };
  // The target itself must be writable (or creatable): a read-only file stays
  // read-only even though its directory would let us rename over it.
  int probe = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  // No O_TRUNC here: the probe must leave the present content alone.
  if (probe < 0) fail();
  struct stat st {};
  bool regular = ::fstat(probe, &st) == 0 && S_ISREG(st.st_mode);
  ::close(probe);
  if (!regular) fail();

  auto tmp = path;
  tmp += ".tmp~";
  // The target's permission bits are asked for again, since the rename puts this new file in its
  // place.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
  if (fd < 0) fail();
  // The data is flushed to disk before the rename, so the name does not come to stand for content
  // not yet stored.
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  // close comes first in the condition so that it runs even after a failed write.
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    fail();
  }
}

void WriteLinesFile(const std::string& path_text, const TextLines& lines) {
  WriteTextFile(path_text, JoinLinesCrLf(lines));
}

}  // namespace dravel
