// UTF-8 text as XML character data.
#pragma once

#include <string>
#include <string_view>

namespace mimozabs {

// Appends `utf8` to `out` so that it reads back as the same text in element
// content and in attribute values (in double quotes): "&", "<", ">" and '"'
// are written as references, and so is CR, which a reader would otherwise
// fold into LF. A character that XML 1.0 does not allow in a document is
// dropped: a control character other than tab, LF and CR, U+FFFE, U+FFFF,
// and every ill-formed part of the UTF-8; so are the C1 controls
// (U+0080-U+009F), which XML 1.0 discourages and XMLTV's validator rejects.
void AppendXmlText(std::string& out, std::string_view utf8);

// The same as a new string.
std::string XmlText(std::string_view utf8);

}  // namespace mimozabs
