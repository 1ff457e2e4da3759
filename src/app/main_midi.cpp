#include "app/main_window.h"

namespace vocalith {

void TfrmMain::buildMidiFeatures() {}

}  // namespace vocalith
