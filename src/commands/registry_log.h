// The workstation registry Registr.txt and the connection log List.txt, both
// in WorkDir. RegistryLogLock is held around every read and write of either
// file, by the workstation check and by the console's file commands, for the
// file access alone: never while waiting for the window.
#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace dravel {

std::mutex& RegistryLogLock();

// Full path texts of the two files: WorkDir followed by "\Registr.txt" /
// "\List.txt". Throws FileError "Cannot open file %s" (the bare file name)
// while WorkDir is not set yet.
std::string RegistryPath();
std::string LogPath();

// OnLogChanged: raised once per check with the whole new log (Windows-1251,
// every line followed by CR LF). The console registers ShowMemoText here; the
// listener must queue the text to the window and return without waiting.
using LogChangedListener = std::function<void(const std::string& log_text)>;
void SetLogChangedListener(LogChangedListener listener);
void RaiseLogChanged(const std::string& log_text);

}  // namespace dravel
