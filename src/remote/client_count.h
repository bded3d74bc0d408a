// ClientCount: server objects created minus those destroyed since start or
// the last reset, never below 0. Each operation changes it under
// ClientCountLock, which is held for the change alone, and returns the new value.
#pragma once

#include <cstdint>
#include <functional>

namespace dravel {

enum class ClientCountChange { kCreated, kDestroyed };

std::int32_t IncClientCount();
std::int32_t DecClientCount();  // a result below 0 becomes 0
std::int32_t ResetClientCount();
std::int32_t CurrentClientCount();

// ShowClientCount: the console registers it at start. It is called after
// ClientCountLock is released, on the thread that changed the count, and must
// not wait for the window. Without a listener nothing is shown.
using ClientCountListener = std::function<void(std::int32_t count, ClientCountChange change)>;
void SetClientCountListener(ClientCountListener listener);
void ShowClientCount(std::int32_t count, ClientCountChange change);

}  // namespace dravel
