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
// The same caption where the box is too narrow for one line.
inline constexpr const char* kFastModeTwoLines = "高速モード\n(番組の明細を取得しない)";
inline constexpr const char* kClose = "閉じる";
inline constexpr const char* kConversionNote = "TV局名の変換設定を行います。";
inline constexpr const char* kOldStation = "元のTV局名";
inline constexpr const char* kNewStation = "新しいTV局名";
inline constexpr const char* kDeleteQuestion = "レコードを削除しますか?";
inline constexpr const char* kConnectQuestion = "インターネットに接続しますか";
inline constexpr const char* kSaveFailed = "設定を保存できませんでした。";
inline constexpr const char* kCloseWithoutSaving = "保存せずに閉じますか?";
inline constexpr const char* kTableUnreadable =
    "TV局名の変換表を読み込めませんでした。この画面では変換表を変更できません。";
inline constexpr const char* kSiteBaseLabel = "番組表サイト";
inline constexpr const char* kXmltvLabel = "XMLTVファイル";
inline constexpr const char* kBrowse = "参照...";
inline constexpr const char* kBrowseTitle = "XMLTVファイルの保存先";
inline constexpr const char* kXmltvFilter = "XMLTVファイル (*.xml)";
inline constexpr const char* kAllFilesFilter = "すべてのファイル (*.*)";
inline constexpr const char* kSiteBaseRefused =
    "番組表サイトのアドレスは http://ホスト名 か https://ホスト名 の形で入力してください"
    "(空欄なら既定のアドレスを使います)。";
inline constexpr const char* kXmltvNotSjis = "XMLTVファイルの名前に使えない文字が入っています。";
inline constexpr const char* kXmltvIsFolder =
    "XMLTVファイルにはフォルダーではなく、ファイルの名前を入力してください。";
inline constexpr const char* kSettingsUnreadable =
    "ホストの設定ファイルを読み込めませんでした。読み込めるまで、高速モード、番組表サイト、XMLTVファイルは変更できず、保存もしません。";
inline constexpr const char* kRetryReading = "もう一度読み込みますか?";
inline constexpr const char* kErrorHappened = "エラーが発生しました。設定画面を閉じます。";
inline constexpr const char* kErrorLogged = "内容はホストのログ(ytk.log)に記録しました。";

}  // namespace mimozabs::ui_text
