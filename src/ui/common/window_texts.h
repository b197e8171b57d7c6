// The windows' texts, as the user sees them, for both builds (UTF-8).
#pragma once

namespace mimozabs::ui_text {

inline constexpr const char* kApplicationTitle = "TVミモザ(BS)プラグイン";

// The progress window.
inline constexpr const char* kFormDllCaption = "番組データダウンロード中...";
inline constexpr const char* kFormDllTitle = "TVミモザ(BS)";
inline constexpr const char* kPlay = "再開";
inline constexpr const char* kSkip = "スキップ";
inline constexpr const char* kStop = "停止";
inline constexpr const char* kPause = "一時停止";
inline constexpr const char* kHomeHint = "ホームページを開く";
inline constexpr const char* kAboutHint = "バージョン情報を表示する";

// The about box.
inline constexpr const char* kAboutCaption = "バージョン情報";
inline constexpr const char* kVersionPrefix = "バージョン ";
inline constexpr const char* kAuthorPrefix = "作者 ";
inline constexpr const char* kLatestVersion = "最新バージョンはこのホームページからダウンロードできます。";
inline constexpr const char* kSupportNote = "要望、感想、質問、バグなどは、こちらのBBSまでご連絡ください";
inline constexpr const char* kLinkHint = "ホームページを開く";
inline constexpr const char* kOk = "OK";

// The setup dialog.
inline constexpr const char* kSetupCaption = "TVミモザプラグイン(BS)設定";
inline constexpr const char* kFastMode = "高速モード(番組の明細を取得しない)";
inline constexpr const char* kClose = "閉じる";
inline constexpr const char* kConversionNote = "TV局名の変換設定を行います。";
inline constexpr const char* kOldStation = "元のTV局名";
inline constexpr const char* kNewStation = "新しいTV局名";
inline constexpr const char* kDeleteQuestion = "レコードを削除しますか?";
inline constexpr const char* kConnectQuestion = "インターネットに接続しますか";
inline constexpr const char* kSaveFailed = "設定を保存できませんでした。";
inline constexpr const char* kCloseWithoutSaving = "保存せずに閉じますか?";

}  // namespace mimozabs::ui_text
