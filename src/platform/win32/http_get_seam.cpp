#include "platform/win32/http_get_seam.h"

namespace mimozabs::http_get_seam {

// The program's: nothing is held.
void HelperAt(Step) {}

}  // namespace mimozabs::http_get_seam
