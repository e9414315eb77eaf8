// Runs the application object and frees it afterwards.
#include "app/CAppLauncher.h"

CAppLauncher* TheApp = nullptr;

bool CAppLauncher::Run(CAppLauncher* app) {
    if (app == nullptr) {
        return false;
    }
    TheApp = app;
    const bool result = app->Main();
    delete app;
    TheApp = nullptr;
    return result;
}
