#include "input/CInputKey.h"

CInputKey::~CInputKey() {
    Unbind();
}

void CInputKey::Unbind() {
    // Cleared before the delete, so a handler that unbinds its own key from
    // its destructor finds nothing left to free.
    CInputEvent* owned = handler;
    handler = nullptr;
    delete owned;
}
