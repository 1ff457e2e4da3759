#pragma once

// What opening a .syx asks the user: which FSeq of a file that holds several
// (the other messages are named as skipped), and whether to open a damaged
// dump after its warning.

#include "model/sysex.h"

#include <string>

class QWidget;

namespace vocalith {

SysexChoice AskingSysexChoice(QWidget* parent, const std::string& title);

}  // namespace vocalith
