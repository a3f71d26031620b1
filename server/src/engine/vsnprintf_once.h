// Forced into every engine source. The engine's string formatting calls
// vsnprintf twice with the same va_list when a message is longer than 1 KiB
// (a function with a few hundred parameters, a deeply nested lambda), which
// reads past the arguments and crashes. Routing its vsnprintf through a copy
// of the va_list makes each call read the arguments from the start.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

int tolvi_vsnprintf(char* buffer, size_t size, const char* format,
                    va_list arguments);

// Library headers included later may name it as std::vsnprintf.
namespace std {
using ::tolvi_vsnprintf;
}

#define vsnprintf tolvi_vsnprintf
