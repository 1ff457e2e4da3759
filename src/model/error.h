#pragma once

#include <stdexcept>
#include <string>

namespace vocalith {

// An error whose message is the exact text the user is to read.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vocalith
