// The rules that bring a programme's title and description to one form before
// the row is stored: markers, brackets, leading start times and the
// extension warning. All searches go character by character.
#pragma once

#include <string>

#include "platform/clock.h"

namespace mimozabs {

// "(終)" becomes "【終】" and "[字]" "【文字】"; then the brackets ［ ］ （ ） [ ]
// become 【 】, in that order.
std::string FoldTitleBrackets(std::string title);

// The brackets ［ ］ [ ] become 【 】; parentheses stay.
std::string FoldMemoBrackets(std::string memo);

// A memo that mentions "最大延長" but not "延長注意" gains "【延長注意】".
void AddMaximumExtensionWarning(std::string& memo);

// A start minute ("30 ") or start time ("10:30 ") in front of the title is
// dropped; a title that is nothing but one takes the memo's place.
void DropLeadingTime(std::string& title, std::string& memo);

// "【新】" moves from the memo to the front of the title, "【終】" and "【再】"
// to its end (each only once in the title).
void MoveMarkers(std::string& title, std::string& memo);

// Every rule of one programme row in the reader's order: the brackets, the
// maximum-extension warning, the leading time, the markers, and the
// extension notice for a programme that ends at `end`.
void CleanRowTexts(std::string& title, std::string& memo, DateTime end);

}  // namespace mimozabs
