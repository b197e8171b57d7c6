// What the merge tests share: the store fixture's names they use, the header
// line and rows of a data file, and a folder with the settings, flags and
// view that a merge into it takes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/pass_view.h"
#include "platform/codec.h"
#include "store/merge.h"
#include "store/store_fixture.h"

namespace mimozabs::merge_test {

using store_test::Exists;
using store_test::FakeSettings;
using store_test::FakeView;
using store_test::ReadBytes;
using store_test::ScratchFolder;
using store_test::WriteBytes;
using Outcome = MergeResult::Outcome;

// The header line of a data file (Shift-JIS, CR LF).
inline std::string Header() {
  return Sj(u8"\"開始時間\",\"チャンネル\",\"終了時間\",\"番組名\",\"内容\",\"カテゴリー\",\"URL\","
            u8"\"GCODE\",\"予備\",\"予備\",\r\n");
}

// `count` rows of four starts, their stations `tag` and the row's number.
inline std::string Rows(int count, const std::string& tag = "r") {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += "\"13/07/2009 2" + std::to_string(i % 4) + ":00:00\",\"" + tag + std::to_string(i) +
           "\",,,,\"0\",,\"\",\"536870912\",,\r\n";
  return out;
}

// A merge's error lines in UTF-8, one a line, for a failing check's message.
inline std::string ErrorsOf(const MergeResult& result) {
  std::string text;
  for (const std::string& error : result.errors) text += SjisToUtf8(error) + "\n";
  return text;
}

class MergeFixture : public ::testing::Test {
 protected:
  std::string Data(int n) const { return DataFileName(folder_.Path(), n); }
  std::string Intermediate() const { return folder_ / "mimozabsd.dat"; }

  MergeResult Run(int count) {
    return MergeIntoDataSets(folder_.Path(), Intermediate(), settings_, count, flags_, view_);
  }

  ScratchFolder folder_;
  FakeSettings settings_;
  TransportFlags flags_;
  FakeView view_;
};

}  // namespace mimozabs::merge_test
