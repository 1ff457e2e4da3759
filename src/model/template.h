#pragma once

#include "model/fseq.h"

namespace vocalith {

// The FSeq that data/EMPTY.SYX holds: "untitled", 512 cleared frames, loop
// over the whole sequence, neutral speed, tune and note assignment.
TFSeq MakeTemplateFSeq();

}  // namespace vocalith
