// A link seam of the Windows HTTP client for its tests: the helper thread
// calls HelperAt before each step that uses the request handle, and once
// when it ends. The program links the empty definition in
// http_get_seam.cpp; a test program that defines HelperAt itself gets its
// own (the linker then never takes the library's), and so can hold a helper
// there, past the caller's time limit and its grace. Nothing a user can set
// reaches it.
#pragma once

namespace mimozabs::http_get_seam {

enum class Step {
  kSend,       // before sending the request (each redirect's too)
  kReceive,    // before waiting for the answer's headers
  kQueryData,  // before waiting for more of the body
  kRead,       // before reading what has come of it
  kEnded,      // the helper is done with the request, whatever the end
};

void HelperAt(Step step);

}  // namespace mimozabs::http_get_seam
