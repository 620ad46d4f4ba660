// The paths a test hands to the front end, as the CStringArray its calls take.
#pragma once
#include <initializer_list>
#include <string>

#include "framework/framework.h"

struct Paths : CStringArray {
  Paths(std::initializer_list<std::string> paths) {
    for (const std::string& p : paths) Add(p.c_str());
  }
};
