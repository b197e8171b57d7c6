// Web addresses that the windows open. Compiled-in settings on the reserved
// .example domain, so that nothing is ever sent to a stranger's host.
#pragma once

namespace mimozabs {

// The listings service's home page (the progress window's home button).
inline constexpr const char* kListingsHomePage = "https://tvmimoza.example/";
// The plug-in's help page (the setup dialog's help button).
inline constexpr const char* kHelpPage = "https://brenwick.example/mimozabs/help.html";
// The maker's home page and support board (the about box).
inline constexpr const char* kMakerHomePage = "https://brenwick.example/";
inline constexpr const char* kSupportBoard = "https://brenwick.example/bbs/";

}  // namespace mimozabs
