// The base of the application object: Run drives the application's main
// operation and then disposes of the object.
#pragma once

#include "Api.h"

class QUOR_API CAppLauncher {
public:
    virtual ~CAppLauncher() = default;

    // The application's main operation: true for a successful run.
    virtual bool Main() = 0;

    // Makes `app` the running application (TheApp), calls its main
    // operation, then destroys and frees it (Run takes ownership) and
    // clears TheApp. Returns the main operation's result; false for a null
    // application.
    static bool Run(CAppLauncher* app);
};

// The application object while Run executes; null otherwise.
extern QUOR_API CAppLauncher* TheApp;
