// One diagnostic as the engine reported it; both strings are copies.
#pragma once

#include <string>

struct Message {
  std::string section;
  int row;
  int col;
  unsigned type;
  std::string message;
};
