#include "input/CInputSystem.h"

CInputSystem* CInputSystem::GetInstance() {
    static CInputSystem instance;
    return &instance;
}
