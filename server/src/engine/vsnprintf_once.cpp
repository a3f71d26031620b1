#include <cstdarg>
#include <cstddef>
#include <cstdio>

// This file is compiled with the engine's sources; it alone needs the real one.
#undef vsnprintf

int tolvi_vsnprintf(char* buffer, size_t size, const char* format,
                    va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
  int written = std::vsnprintf(buffer, size, format, copy);
  va_end(copy);
  return written;
}
