#include "platform/EventRouting.h"

namespace quor::platform::detail {

void TakePendingEvents() {}

}  // namespace quor::platform::detail
