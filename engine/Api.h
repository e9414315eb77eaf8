// Marks what the engine library exports. Everything else is built with
// hidden visibility and stays private to libquor-engine.so.
#pragma once

#define QUOR_API __attribute__((visibility("default")))
