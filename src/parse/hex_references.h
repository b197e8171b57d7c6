// The hexadecimal references that the tokenizer leaves in a text ("&#x2014;"
// has more digits than it decodes).
#pragma once

#include <functional>
#include <string>

namespace mimozabs {

// While the text holds "&#x" (found character by character) and `cancelled`
// (when given) answers false: takes the two bytes after the first "&#x", reads
// them as a hexadecimal number (0 when they are none), and replaces every
// occurrence of "&#x" and those two bytes by the single byte of that value.
// Only two digits are read: "&#x2014;" becomes a blank followed by "14;".
//
// The repeated search and replace is simulated on a linked list of the bytes
// with an index of the places that hold "&#x", so that each round touches only
// the places it changes; the text comes out exactly as from the plain loop,
// also when `cancelled` ends it between two rounds. Returns false when
// `cancelled` ended it.
bool DecodeHexReferences(std::string& text, const std::function<bool()>& cancelled = {});

}  // namespace mimozabs
