#include "platform/EventRouting.h"

namespace quor::platform::detail {

void RouteInputEvent(const void*) {}

}  // namespace quor::platform::detail
