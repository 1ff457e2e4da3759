#include "app/main_window.h"

namespace vocalith {

void TfrmMain::buildEditingFeatures() {}

}  // namespace vocalith
