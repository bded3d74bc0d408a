#include "client/progress.h"

namespace dravel::client {

Progress::Progress(std::ostream& err, bool enabled, std::string label)
    : err_(err), enabled_(enabled), label_(std::move(label)) {}

Progress::~Progress() {
  if (shown_) err_ << "\r\033[K" << std::flush;  // back to the line's start, erase to its end
}

void Progress::Update(std::int64_t rows) {
  if (!enabled_) return;
  err_ << '\r' << label_ << ": " << rows << " rows" << std::flush;
  shown_ = true;
}

}  // namespace dravel::client
